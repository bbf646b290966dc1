#pragma once

#include <QCborMap>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>

/// The host's calls that the device has not answered yet. Thread-safe.
class PendingCalls {
public:
    /// Beyond this many calls that nobody waits for, the oldest is forgotten.
    static constexpr size_t kMaxUnawaited = 1024;

    std::future<QCborMap> addAwaited(qint64 callId);
    void addUnawaited(qint64 callId);

    /// False when no call of that id is pending.
    bool complete(qint64 callId, const QCborMap& reply);
    /// Forgets the call, so that a reply to it is an error.
    void cancelCall(qint64 callId);
    /// Keeps the call pending, with nobody waiting for it any more.
    void ignoreReply(qint64 callId);
    /// Gives every present and future call an empty reply.
    void close();

private:
    void keepUnawaited(qint64 callId);

    std::mutex m_mutex; ///< Guards all members.
    std::map<qint64, std::promise<QCborMap>> m_awaited;
    std::set<qint64> m_unawaited;
    bool m_closed = false;
};

/// A call on its way to the device. Destroying it drops the reply. It must not outlive its endpoint.
class PendingCall {
public:
    PendingCall(PendingCalls& calls, qint64 callId, std::chrono::milliseconds timeout);
    PendingCall(PendingCall&&) = default;
    ~PendingCall();

    /// Whether waitForReply() would return a reply at once, after waiting up to `limit` for that.
    bool isAnswered(std::chrono::milliseconds limit) const;
    /// The reply map; empty after the time-out or the end of the session. To be called once.
    QCborMap waitForReply();

private:
    PendingCalls& m_calls;
    qint64 m_callId;
    std::chrono::milliseconds m_timeout;
    std::future<QCborMap> m_reply;
};
