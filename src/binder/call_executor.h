#pragma once

#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

/// The calls waiting for one object that takes them in order. Thread-safe.
class CallSequence {
public:
    /// True when nobody is on the way to run the queue, so that the caller must see to it.
    bool append(std::function<void()> call);
    /// Runs calls until none is left, after waiting for any other thread that is doing so.
    void runQueued();

private:
    std::function<void()> takeNext();

    std::mutex m_turn;  ///< Held by the thread that runs calls.
    std::mutex m_mutex; ///< Guards the members below.
    std::deque<std::function<void()>> m_calls;
    bool m_scheduled = false;
};

/// Runs device calls on a thread pool, and keeps account of the memory that waiting calls hold.
class CallExecutor : public QObject {
    Q_OBJECT

public:
    /// Beyond this much waiting data the link is asked to stop reading, until half of it has gone.
    static constexpr qsizetype kCongestedBytes = 16 << 20;
    /// Beyond this, which only a link that reads on can reach, new calls are dropped.
    static constexpr qsizetype kMaxBacklogBytes = 64 << 20;

    explicit CallExecutor(QObject* parent);

    /// Runs `call` behind the others of `sequence`, or at once without one. False if it was dropped.
    bool start(std::function<void()> call, qsizetype packetSize,
               const std::shared_ptr<CallSequence>& sequence);
    void waitForDone();
    bool isPoolThread() const;

signals:
    /// Emitted under the executor's lock, so that the changes arrive in order.
    void congestionChanged(bool congested);

private:
    bool addToBacklog(qsizetype bytes);

    std::mutex m_mutex; ///< Guards the backlog and the congestion flag.
    qsizetype m_backlogBytes = 0;
    bool m_congested = false;
    QThreadPool m_pool;
};
