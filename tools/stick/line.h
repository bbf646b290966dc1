#pragma once

#include "bus/bus.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// The bulk endpoints for as long as one host has claimed them. Two threads move the data at the
/// line rate; the operations and signals belong to the main thread.
class Line : public QObject {
    Q_OBJECT

public:
    /// With `wholeTransfers`, data is reported only once a short packet has ended its transfer.
    Line(bus::Fd socket, size_t packetSize, bool wholeTransfers);
    ~Line() override;

    /// 0 for as fast as the machine goes.
    void setRate(double bytesPerSecond) { m_rate = bytesPerSecond; }

    /// Sends one transfer, with a pause after each of `pieces` runs of packets. Where `terminate` is
    /// set, one that ends on a full packet is followed by an empty one.
    void send(const QByteArray& data, bool terminate, int pieces = 1, std::chrono::milliseconds pause = {});
    void stall();
    /// True while so much waits that streams should hold back, until `backlogShrank`.
    bool isFull() const;
    /// True when the host has read everything, or is gone.
    bool isDrained() const;

signals:
    void received(const QByteArray& data);
    void wasReset();
    void backlogShrank();
    void closed();

private:
    using Clock = std::chrono::steady_clock;
    struct Outgoing {
        bus::Tag tag;
        QByteArray data{};
        std::chrono::milliseconds pauseAfter{};
    };

    void enqueue(Outgoing outgoing);
    void confirmReset();
    void readLoop(const std::stop_token& stop);
    void writeLoop(const std::stop_token& stop);
    void write(const Outgoing& outgoing, Clock::time_point& lineFree);
    void pace(Clock::time_point& lineFree, size_t size) const;

    static constexpr qsizetype kMaxBacklog = 512 * 1024;
    static constexpr int kMaxUnhandled = 64; ///< Beyond this many transfers the host has to wait.

    const bus::Fd m_socket;
    const qsizetype m_packetSize;
    const bool m_wholeTransfers;
    std::atomic<double> m_rate = 0;

    mutable std::mutex m_mutex; ///< Guards the next four.
    std::deque<Outgoing> m_queue;
    qsizetype m_backlog = 0;
    bool m_writing = false;
    int m_unhandled = 0;
    std::condition_variable_any m_queued;
    std::condition_variable_any m_handled;

    std::jthread m_reader;
    std::jthread m_writer;
};
