/*
 * Keeps a run of the network stack going behind a StackRunner and exchanges frames with it over
 * the runner's link. A run opens with the start frame, followed by requests for the kept forwards;
 * after that, packets and requests go out through send() and flush(), while readFrames() cuts what
 * arrives into frames for handle(). A request waits in m_requests under its id until finish()
 * settles it or failRequests() gives it up. Faults go through endBroken() to the runner's end
 * notice, upon which onEnded() clears the run's state and schedules the next start.
 */
#include "vnet/slirp_manager.h"

#include "platform/posix/process_sockets.h"
#include "platform/posix/stream_socket.h"
#include "vnet/stack_runner.h"

#include <QDebug>
#include <QMutex>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <utility>

using namespace stack_protocol;
using namespace std::chrono_literals;
using platform::Transfer;

namespace {

/// Read from the stack before the thread's other work has its turn again.
constexpr size_t kReadPerTurn = 256 << 10;
/// Of the stack's log lines in one run, beyond which they are left out.
constexpr int kMaxLogLines = 64;
constexpr auto kFirstRestartDelay = 250ms;
constexpr auto kReplyCheckInterval = 500ms;

// Atomic because start() reads it on the stack's thread, while another thread may set it.
std::atomic<bool> inThisProcess = false;
QMutex programMutex;
QString programInstead; ///< guarded by `programMutex`

QString stackProgram()
{
    const QMutexLocker lock(&programMutex);
    return programInstead.isEmpty() ? StackRunner::programPath() : programInstead;
}

std::chrono::milliseconds restartDelay(int earlyEnds)
{
    // The first early end costs no wait, the second 250 ms, and each further one doubles that: 5
    // ends give 250 * 8 = 2000 ms, and 9 would give 32000 ms, which is cut to 30 s. The exponent
    // stops at 16, so that a long row of failures cannot overflow the shift.
    if (earlyEnds <= 1)
        return 0ms;
    const auto delay = kFirstRestartDelay * (1LL << std::min(earlyEnds - 2, 16));
    return std::min<std::chrono::milliseconds>(delay, SlirpManager::kLongestRestartDelay);
}

} // namespace

SlirpManager::SlirpManager(quint32 network, quint32 guestAddress, quint32 netmask, quint32 hostAddress,
                           int mtu, QObject* parent)
    : QObject(parent)
    , m_start{network, guestAddress, netmask, hostAddress, quint32(mtu)}
    , m_restart(new QTimer(this))
    , m_replies(new QTimer(this))
{
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &SlirpManager::start);
    // Only the interval is set here: request() starts the timer, and it rests while no request
    // waits.
    m_replies->setInterval(kReplyCheckInterval);
    connect(m_replies, &QTimer::timeout, this, &SlirpManager::checkReplies);
    // On the thread that the owner moves this object to, so that the stack ends with that thread.
    QMetaObject::invokeMethod(this, &SlirpManager::start, Qt::QueuedConnection);
}

SlirpManager::~SlirpManager()
{
    qInfo() << "Slirp Delete";
    // The notifiers watch the runner's descriptor, so they go before it. The requests are failed
    // last, when m_runner is null: a callback that asks for another forward then gets -1 at once,
    // instead of leaving a request that no stack would answer.
    m_readable.reset();
    m_writable.reset();
    m_runner.reset();
    failRequests();
}

void SlirpManager::runStacksInThisProcess(bool thisProcess)
{
    inThisProcess = thisProcess;
}

void SlirpManager::runStackProgram(const QString& program)
{
    const QMutexLocker lock(&programMutex);
    programInstead = program;
}

qint64 SlirpManager::stackProcess() const
{
    return m_runner ? m_runner->processId() : -1;
}

void SlirpManager::start()
{
    QString error;
    const QString program = stackProgram();
    m_runner = inThisProcess ? StackRunner::startThread() : StackRunner::startProcess(program, error);
    if (!m_runner) {
        qWarning().noquote() << "Cannot start the network's process" << program << error;
        // A start that fails counts like a run that ended early, so that repeated failures wait
        // longer and longer.
        ++m_earlyEnds;
        restartLater();
        return;
    }
    ++m_starts;
    m_running.start();
    m_logLines = 0;
    // Half a frame left over from the last run must not be joined to the first bytes of this one.
    m_frames = {};
    // Queued, because onEnded() destroys the runner, which must not happen while the runner is
    // still emitting the signal.
    connect(m_runner.get(), &StackRunner::ended, this, &SlirpManager::onEnded, Qt::QueuedConnection);
    m_readable = std::make_unique<QSocketNotifier>(m_runner->link(), QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &SlirpManager::readFrames);
    m_writable = std::make_unique<QSocketNotifier>(m_runner->link(), QSocketNotifier::Write);
    // A socket with room counts as writable all the time, so the notifier stays off until flush()
    // meets a full one.
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &SlirpManager::flush);

    PacketBytes frame;
    appendStart(frame, m_start);
    send(frame);
    for (const Forward& forward : std::vector(m_forwards)) {
        // The kept port is the one once bound: a forward first asked for with port 0 and bound to
        // 40123 asks for 40123 again, so the number its owner knows stays right. The last field
        // marks a replay, which keeps finish() from listing the forward twice.
        request(Kind::AddForward, forward,
                {[this, forward](int port) {
                     if (port == forward.hostPort)
                         return;
                     qWarning() << "The forward of host port" << forward.hostPort << "to the device's port"
                                << forward.guestPort << "could not be made again";
                     std::erase_if(m_forwards, [&](const Forward& kept) {
                         return kept.hostPort == forward.hostPort && kept.hostAddress == forward.hostAddress;
                     });
                 },
                 {},
                 forward,
                 {},
                 true});
    }
}

void SlirpManager::restartLater()
{
    const auto delay = restartDelay(m_earlyEnds);
    if (delay > 0ms)
        qWarning().noquote() << QStringLiteral(
                                    "The network's process has ended %1 times in a row within a minute "
                                    "of its start: it starts again in %2 ms")
                                    .arg(m_earlyEnds)
                                    .arg(delay.count());
    // Even a delay of 0 passes through the event loop, so a start() that fails does not call
    // itself from within.
    m_restart->start(delay);
}

void SlirpManager::onEnded()
{
    if (!m_runner)
        return;
    // Both answers come from the runner and must be taken before it is destroyed below.
    const std::string how = m_runner->howItEnded().value_or("ended");
    const qint64 process = m_runner->processId();
    const auto ranFor = std::chrono::milliseconds(m_running.elapsed());
    m_readable.reset();
    m_writable.reset();
    m_runner.reset();
    // The queue may begin in the middle of a frame, and the next stack has to see its start frame
    // first, so nothing is carried over.
    m_queue.clear();
    m_sent = 0;
    failRequests();
    // A long run breaks the row, but its own end counts as the first of a new one. Runs of 10 s,
    // 10 s and 70 s give 1, 2 and 1, and so delays of 0, 250 and 0 ms.
    m_earlyEnds = ranFor >= kSteadyRun ? 1 : m_earlyEnds + 1;
    qWarning().noquote() << QStringLiteral(
                                "The network's process %1 %2 after %3 ms: the device's connections "
                                "are reset, and it starts again")
                                .arg(process)
                                .arg(QString::fromStdString(how))
                                .arg(ranFor.count());
    restartLater();
}

void SlirpManager::inputPacket(QSharedPointer<bytes> msg, int offset, int len)
{
    // The signs are tested before the casts, which would turn a negative number into a huge one.
    // The sum is taken in size_t, where two non-negative ints cannot overflow.
    if (offset < 0 || len <= 0 || size_t(offset) + size_t(len) > msg->size())
        return;
    const auto packet = ByteView(*msg).subspan(size_t(offset), size_t(len));
    // Only bytes not yet written count against the limit, and the packet counts with its frame's
    // size field and one byte more. Forward requests are not held to this limit: they go straight
    // to send().
    if (!m_runner || m_queue.size() - m_sent + kSizeFieldSize + 1 + packet.size() > kMaxQueuedBytes
        || packet.size() >= kMaxFrameSize) {
        // The first drop in a row warns and the others are only counted; the sum is logged when a
        // packet goes out again.
        if (m_dropped++ == 0 && m_runner)
            qWarning() << "The network's process does not keep up: the device's packets are dropped";
        // One that takes nothing at all is stuck, and would keep the device's network down for good.
        if (m_runner && m_sent < m_queue.size()
            && m_lastTaken.hasExpired(std::chrono::milliseconds(kReplyTimeout).count()))
            endBroken("has taken nothing for seconds");
        return;
    }
    if (m_dropped != 0)
        qInfo() << std::exchange(m_dropped, 0) << "of the device's packets were dropped";
    m_frame.clear();
    appendFrame(m_frame, Kind::Packet, packet);
    send(m_frame);
}

void SlirpManager::addHostForward(int guestPort, quint32 hostAddress, int hostPort, Done done)
{
    const Forward forward{hostAddress, hostPort, guestPort};
    // The ranges are checked here because request() narrows the ports to 16 bits: 65537 would go
    // out as 1. A host port of 0 passes, since it asks for any free one.
    if (!m_runner || guestPort < 1 || guestPort > 0xFFFF || hostPort < 0 || hostPort > 0xFFFF) {
        done(kForwardFailed);
        return;
    }
    request(Kind::AddForward, forward, {std::move(done), {}, forward, {}});
}

void SlirpManager::removeHostForward(quint32 hostAddress, int hostPort, Done done)
{
    const Forward forward{hostAddress, hostPort, 0};
    // Looked up before the erase below, because the answer depends on it: while no stack runs, a
    // kept forward leaves the list and answers 0, and an unknown one answers -1.
    const bool kept = std::ranges::any_of(m_forwards, [&](const Forward& known) {
        return known.hostAddress == hostAddress && known.hostPort == hostPort;
    });
    if (!m_runner || hostPort < 1 || hostPort > 0xFFFF) {
        // A forward of a stack that has ended is not made again.
        std::erase_if(m_forwards, [&](const Forward& known) {
            return known.hostAddress == hostAddress && known.hostPort == hostPort;
        });
        done(kept && hostPort >= 1 ? 0 : kForwardFailed);
        return;
    }
    request(Kind::RemoveForward, forward, {std::move(done), {}, {}, forward});
}

void SlirpManager::request(Kind kind, const Forward& forward, Request request)
{
    const quint32 id = m_nextRequest++;
    // The clock runs from the asking, not from the moment the bytes leave, so a request stuck in
    // m_queue becomes late as well.
    request.sent.start();
    m_requests.emplace(id, std::move(request));
    PacketBytes frame;
    appendForward(frame, kind,
                  {id, forward.hostAddress, quint16(forward.hostPort),
                   quint16(kind == Kind::AddForward ? forward.guestPort : 0)});
    send(frame);
    m_replies->start();
}

void SlirpManager::send(const PacketBytes& frame)
{
    if (m_sent == m_queue.size())
        m_lastTaken.start(); // the wait for the stack begins with its first frame
    // The whole frame is appended even when the socket is full. Frames thus leave complete and in
    // the order of the calls, though one may take several writes.
    m_queue.insert(m_queue.end(), frame.begin(), frame.end());
    flush();
}

void SlirpManager::flush()
{
    if (!m_runner)
        return;
    while (m_sent < m_queue.size()) {
        const Transfer written = platform::sendSome(m_runner->link(), ByteView(m_queue).subspan(m_sent));
        if (written.state == Transfer::State::WouldBlock) {
            if (m_sent >= kMaxQueuedBytes) { // what is written makes room, once in a while
                // Erasing after each write would move the rest every time, so the written part
                // first grows to 1 MiB. With 1 MiB written and 200 KiB left, the 200 KiB move to
                // the front and m_sent returns to 0.
                m_queue.erase(m_queue.begin(), m_queue.begin() + qsizetype(m_sent));
                m_sent = 0;
            }
            m_writable->setEnabled(true);
            return;
        }
        if (written.state != Transfer::State::Done) {
            m_writable->setEnabled(false); // the end notice follows
            return;
        }
        m_sent += written.count;
        m_lastTaken.start();
    }
    // Both are reset together, because send() takes m_sent equal to the queue's size as the sign
    // that nothing waits. The notifier goes off too, or it would keep firing with nothing to
    // write.
    m_queue.clear();
    m_sent = 0;
    m_writable->setEnabled(false);
}

void SlirpManager::readFrames()
{
    bool sent = false;
    // Both loops test m_readable because endBroken() disables it: a fault found in handle() stops
    // the reading at once, and the frames behind the bad one are not taken.
    for (size_t total = 0; m_runner && m_readable->isEnabled() && total < kReadPerTurn;) {
        const std::span<uint8_t> space = m_frames.space(kMaxFrameSize + kSizeFieldSize);
        const Transfer read = platform::receiveSome(m_runner->link(), space);
        if (read.state == Transfer::State::WouldBlock)
            break;
        if (read.state != Transfer::State::Done) {
            m_readable->setEnabled(false); // the end notice follows
            break;
        }
        m_frames.received(read.count);
        total += read.count;
        // One read may bring several frames or only part of one; a part stays in m_frames until
        // later bytes complete it.
        while (m_readable->isEnabled()) {
            const auto frame = m_frames.next();
            if (!frame)
                break;
            sent = sent || frame->kind == Kind::Packet;
            handle(*frame);
        }
        if (m_frames.isBroken())
            endBroken("sent what is no frame");
    }
    // Emitted once for the whole turn, however many reads it took, and not at all when the turn
    // brought only answers or log lines.
    if (sent)
        emit signalPassSent();
}

void SlirpManager::handle(const FrameReader::Frame& frame)
{
    // A message that parses returns from its case. A body that does not parse leaves the switch
    // and ends the run, just as an unknown kind does; an empty packet is merely ignored.
    switch (frame.kind) {
    case Kind::Packet:
        if (!frame.body.empty())
            emit signalSendPacket(QSharedPointer<bytes>::create(frame.body.begin(), frame.body.end()));
        return;
    case Kind::ForwardDone:
        if (const auto done = parseForwardDone(frame.body))
            return finish(*done);
        break;
    case Kind::Log:
        if (const auto line = parseLog(frame.body))
            return log(*line);
        break;
    default:
        break;
    }
    endBroken("sent a message that Tarnix does not take");
}

void SlirpManager::finish(const ForwardDone& done)
{
    // Taken out of the map before its callback runs, so the callback may make new requests, and a
    // second answer with the same id finds nothing and ends the run.
    auto pending = m_requests.extract(done.request);
    if (pending.empty())
        return endBroken("answered a request that it was not asked");
    Request& request = pending.mapped();
    // An add may be answered with -1 or the port asked for, or, if 0 was asked, with any port from
    // 1 to 65535: a request for 8080 does not accept 8081. A removal may be answered with 0 or -1.
    const bool possible
        = request.adds ? done.result == kForwardFailed
                             || (done.result > 0 && done.result <= 0xFFFF
                                 && (request.adds->hostPort == 0 || done.result == request.adds->hostPort))
                       : done.result == kForwardFailed || done.result == 0;
    if (!possible) {
        // Answered here because the request has already left the map, where failRequests() would
        // otherwise find it.
        request.done(kForwardFailed);
        return endBroken("answered with a port that it was not asked for");
    }
    // A port that another program listens on would send the agent's page, with its key, to that program.
    const qint64 process = m_runner->processId();
    // A stack on a thread of this process reports -1 as its process id, and the check is skipped
    // for it.
    if (request.adds && done.result > 0 && process > 0
        && !platform::holdsListener(pid_t(process), quint16(done.result))) {
        request.done(kForwardFailed);
        return endBroken("answered with a port on which it does not listen");
    }
    // Stored with the port bound, not the one asked for: after a request for 0 answered with
    // 40123, a removal or a replay has to look for 40123.
    if (request.adds && done.result > 0 && !request.replays)
        m_forwards.push_back({request.adds->hostAddress, done.result, request.adds->guestPort});
    if (request.removes && done.result == 0) {
        std::erase_if(m_forwards, [&](const Forward& known) {
            return known.hostAddress == request.removes->hostAddress
                   && known.hostPort == request.removes->hostPort;
        });
    }
    // Stopped before the callback, which may make a request and so start the timer again.
    if (m_requests.empty())
        m_replies->stop();
    request.done(done.result);
}

void SlirpManager::log(const LogLine& line)
{
    if (++m_logLines > kMaxLogLines) {
        if (m_logLines == kMaxLogLines + 1)
            qWarning() << "The network's process says more: its further lines are left out";
        return;
    }
    const QString text = QString::fromUtf8(line.text.data(), qsizetype(line.text.size()));
    if (line.level == LogLevel::Warning)
        qWarning().noquote() << "Network:" << text;
    else
        qInfo().noquote() << "Network:" << text;
}

void SlirpManager::checkReplies()
{
    // One late request is enough to end the run; onEnded() then fails the others along with it.
    const bool late = std::ranges::any_of(m_requests, [](const auto& request) {
        return request.second.sent.hasExpired(std::chrono::milliseconds(kReplyTimeout).count());
    });
    if (late)
        endBroken("does not answer");
}

// Only sets the end going. The runner, the queue and the requests stay until the notice reaches
// onEnded(), so the callers, which may be deep in the read loop, can still use m_runner and
// m_readable when this returns.
void SlirpManager::endBroken(const char* reason)
{
    if (!m_runner)
        return;
    qWarning() << "The network's process" << reason << "- it is ended";
    m_readable->setEnabled(false);
    m_runner->end();
}

// The exchange empties the map before the first callback runs, so a callback that makes a request
// does not change the map being walked.
void SlirpManager::failRequests()
{
    m_replies->stop();
    // A forward asked for again stays to be asked for by the next stack.
    for (auto& [id, request] : std::exchange(m_requests, {})) {
        if (!request.replays)
            request.done(kForwardFailed);
    }
}
