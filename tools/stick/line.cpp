/*
 * Moves bulk data between a socket and the main thread at a set rate. The reader thread gathers
 * pieces into transfers and posts them to the main thread, which emits the signals. In the other
 * direction send() and stall() fill a queue that the writer thread empties. Both threads keep a
 * time at which the line is next free, and pace() sleeps until then.
 */
#include "line.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

// The threads start here and use the other members at once, so they have to stay the last ones
// declared.
Line::Line(bus::Fd socket, size_t packetSize, bool wholeTransfers)
    : m_socket(std::move(socket))
    , m_packetSize(qsizetype(packetSize))
    , m_wholeTransfers(wholeTransfers)
    , m_reader([this](const std::stop_token& stop) { readLoop(stop); })
    , m_writer([this](const std::stop_token& stop) { writeLoop(stop); })
{
}

// The shutdown wakes threads that wait on the socket without limit. The jthreads then ask for a
// stop and join, before the mutex and the queue go.
Line::~Line()
{
    ::shutdown(m_socket.get(), SHUT_RDWR);
}

void Line::send(const QByteArray& data, bool terminate, int pieces, std::chrono::milliseconds pause)
{
    // Rounded up to whole packets, so that no run but the last can hold a short packet and end the
    // transfer early. 2000 bytes in 3 pieces with packets of 512 give (666 / 512 + 1) * 512 =
    // 1024, so there are only two runs, of 1024 and 976 bytes.
    const qsizetype step = (data.size() / pieces / m_packetSize + 1) * m_packetSize;
    for (qsizetype offset = 0; offset < data.size(); offset += step)
        enqueue({bus::Tag::Data, data.mid(offset, step), pause});
    if (terminate && data.size() % m_packetSize == 0)
        enqueue({bus::Tag::Data});
}

void Line::stall()
{
    // Goes through the queue, so the host first reads the data sent before it.
    enqueue({bus::Tag::Stall});
}

bool Line::isFull() const
{
    const std::lock_guard lock(m_mutex);
    return m_backlog >= kMaxBacklog;
}

bool Line::isDrained() const
{
    const std::lock_guard lock(m_mutex);
    int unread = 0;
    ::ioctl(m_socket.get(), SIOCOUTQ, &unread);
    // An item may have left the queue without being in the socket yet, which m_writing covers,
    // pauses included. `unread` covers what the host has not fetched.
    return m_queue.empty() && !m_writing && unread == 0;
}

void Line::enqueue(Outgoing outgoing)
{
    {
        const std::lock_guard lock(m_mutex);
        m_backlog += outgoing.data.size();
        m_queue.push_back(std::move(outgoing));
    }
    m_queued.notify_one();
}

void Line::confirmReset()
{
    // Whatever a slot sends directly during the signal is queued ahead of the confirmation, and
    // the host discards it as stale.
    emit wasReset();
    enqueue({bus::Tag::Reset});
}

void Line::readLoop(const std::stop_token& stop)
{
    QByteArray transfer;
    Clock::time_point lineFree = Clock::now();
    for (;;) {
        // Each piece is received in place, at the end of its transfer; growing leaves the bytes as they are.
        const qsizetype start = transfer.size();
        transfer.resize(start + qsizetype(bus::kMaxPiece));
        bus::Tag tag{};
        size_t size = 0;
        const bus::Io io = bus::receivePiece(m_socket.get(), tag,
                                             reinterpret_cast<uint8_t*>(transfer.data() + start), size);
        const bool isData = io == bus::Io::Done && tag == bus::Tag::Data;
        // Cuts off the room that was not filled; anything but data leaves the transfer as it was.
        transfer.resize(start + (isData ? qsizetype(size) : 0));
        if (io == bus::Io::Closed)
            break;
        if (io == bus::Io::WouldBlock) {
            bus::await(m_socket.get(), POLLIN, -1);
            // Idle time earns no credit, or the next pieces would rush through to catch up.
            lineFree = std::max(lineFree, Clock::now());
            continue;
        }
        if (tag == bus::Tag::Reset) {
            QMetaObject::invokeMethod(this, &Line::confirmReset);
            continue;
        }

        pace(lineFree, size);
        const bool ended = size == 0 || qsizetype(size) % m_packetSize != 0;
        // With whole transfers, 1024 bytes followed by an empty piece are reported once, as 1024
        // bytes. An empty piece on its own reports nothing.
        if (transfer.isEmpty() || (m_wholeTransfers && !ended))
            continue;

        std::unique_lock lock(m_mutex);
        // While the main thread lags behind, nothing more is received, so the socket fills up and
        // the host's writes have to wait.
        if (!m_handled.wait(lock, stop, [this] { return m_unhandled < kMaxUnhandled; }))
            return;
        ++m_unhandled;
        lock.unlock();
        QMetaObject::invokeMethod(this, [this, data = std::exchange(transfer, {})] {
            emit received(data);
            const std::lock_guard handledLock(m_mutex);
            --m_unhandled;
            m_handled.notify_one();
        });
    }
    QMetaObject::invokeMethod(this, &Line::closed);
}

void Line::writeLoop(const std::stop_token& stop)
{
    // A wire does not wake late. With the kernel's default slack of 50 µs on each timer, every answer that
    // waits for its line time would reach the host that much later, and a path bound by its round trip
    // would measure the sleep rather than the host.
    prctl(PR_SET_TIMERSLACK, 1UL);
    Clock::time_point lineFree = Clock::now();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool wasIdle = m_queue.empty();
        // With items still queued the wait succeeds even after a stop, so the stop is checked
        // again and the rest is not sent.
        if (!m_queued.wait(lock, stop, [this] { return !m_queue.empty(); }) || stop.stop_requested())
            return;
        const Outgoing outgoing = std::move(m_queue.front());
        m_queue.pop_front();
        // Taken before the subtraction, so backlogShrank can come while the backlog is still over
        // the limit; isFull() tells.
        const bool wasFull = m_backlog >= kMaxBacklog;
        m_backlog -= outgoing.data.size();
        m_writing = true;
        lock.unlock();

        if (wasIdle)
            lineFree = std::max(lineFree, Clock::now());
        if (wasFull)
            QMetaObject::invokeMethod(this, &Line::backlogShrank);
        write(outgoing, lineFree);
        // Waits for the host to hang up, so a pause ends early when it does.
        if (outgoing.pauseAfter > 0ms)
            bus::await(m_socket.get(), POLLRDHUP, int(outgoing.pauseAfter.count()));

        lock.lock();
        m_writing = false;
    }
}

void Line::write(const Outgoing& outgoing, Clock::time_point& lineFree)
{
    std::span data(reinterpret_cast<const uint8_t*>(outgoing.data.constData()), size_t(outgoing.data.size()));
    // Stalls, confirmations and empty packets carry no data, but still have to send one piece.
    do {
        const auto piece = data.first(std::min(data.size(), bus::kMaxPiece));
        pace(lineFree, piece.size());
        bus::Io io;
        while ((io = bus::sendPiece(m_socket.get(), outgoing.tag, piece)) == bus::Io::WouldBlock) {
            // As on the wire, time in which the host does not read is lost for good.
            const Clock::time_point blocked = Clock::now();
            bus::await(m_socket.get(), POLLOUT, -1);
            lineFree += Clock::now() - blocked;
        }
        if (io == bus::Io::Closed)
            return;
        data = data.subspan(piece.size());
    } while (!data.empty());
}

void Line::pace(Clock::time_point& lineFree, size_t size) const
{
    constexpr auto kShortestSleep = 100us;
    const double rate = m_rate;
    if (rate <= 0) {
        lineFree = Clock::now();
        return;
    }
    // At 40 MB/s a piece of 512 bytes takes 12.8 µs. Such short debts add up without a sleep until
    // more than 100 µs are owed, here at the eighth piece if they come at once.
    lineFree
        += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(size) / rate));
    if (lineFree - Clock::now() > kShortestSleep)
        std::this_thread::sleep_until(lineFree);
}
