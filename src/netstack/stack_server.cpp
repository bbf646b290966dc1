/*
 * Runs the loop that carries frames between one socket and a `UserStack`. Frames from the link are
 * cut by `FrameReader` and become packets or forward requests for the stack; what the stack hands
 * to its callbacks is queued as frames and flushed to the link. The stack exists only once a valid
 * `Start` has come, which has to be the first frame. The loop ends when the link closes or breaks,
 * or the stack cannot start.
 */
#include "netstack/stack_server.h"

#include "netstack/stack_protocol.h"
#include "netstack/user_stack.h"
#include "platform/posix/readiness_set.h"
#include "platform/posix/stream_socket.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

using namespace stack_protocol;
using platform::Readiness;

namespace {

/// Of frames for Tarnix that wait for the link; beyond it packets are dropped, and counted.
constexpr size_t kMaxQueuedBytes = 4 << 20;
/// Read from the link before the stack's sockets have their turn again.
constexpr size_t kReadPerTurn = 256 << 10;

enum class Outcome { Serving, Closed, Broken, NotStarted };

// A transfer that would block is no failure: the loop goes on and tries again when the link is
// ready.
Outcome outcomeOf(const platform::Transfer& transfer)
{
    switch (transfer.state) {
    case platform::Transfer::State::Done:
    case platform::Transfer::State::WouldBlock:
        return Outcome::Serving;
    case platform::Transfer::State::Closed:
        return Outcome::Closed;
    case platform::Transfer::State::Failed:
        break;
    }
    return Outcome::Broken;
}

class StackServer {
public:
    explicit StackServer(int link)
        : m_link(link)
    {
    }

    int run()
    {
        while (true) {
            const int timeoutMs = m_stack ? m_stack->prepare() : -1;
            // Writability is watched only while something is queued, since an idle link is nearly
            // always writable and would wake the loop without end.
            m_readiness.watch(m_link, Readiness::Readable | (hasQueued() ? Readiness::Writable : 0));
            if (!m_readiness.wait(timeoutMs))
                return kStackLinkBroken;
            const uint32_t link = m_readiness.readiness(m_link);
            Outcome outcome = Outcome::Serving;
            // Flushing comes before reading, so that what the new frames give rise to finds more
            // room in the queue.
            if (link & Readiness::Writable)
                outcome = flush();
            // A link that hung up or failed is read as well: the read takes in what still arrived
            // and tells whether the link was closed or broke.
            if (outcome == Outcome::Serving
                && (link & (Readiness::Readable | Readiness::HungUp | Readiness::Failed)))
                outcome = readFrames();
            if (outcome == Outcome::Serving && m_stack)
                m_stack->serve();
            // Sends what this turn has queued at once, instead of after another wait.
            if (outcome == Outcome::Serving)
                outcome = flush();
            switch (outcome) {
            case Outcome::Serving:
                break;
            case Outcome::Closed:
                return 0;
            case Outcome::Broken:
                return kStackLinkBroken;
            case Outcome::NotStarted:
                return kStackNotStarted;
            }
        }
    }

private:
    bool hasQueued() const { return m_sent < m_queue.size(); }

    Outcome readFrames()
    {
        // The limit is tested before each read, so the last one may pass it by up to a full
        // buffer. A read that would block ends the turn as `Serving`.
        for (size_t total = 0; total < kReadPerTurn;) {
            const std::span<uint8_t> space = m_frames.space(kMaxFrameSize + kSizeFieldSize);
            const platform::Transfer read = platform::receiveSome(m_link, space);
            if (read.state != platform::Transfer::State::Done)
                return outcomeOf(read);
            m_frames.received(read.count);
            total += read.count;
            // Handles every whole frame before `space` is called again, because the bodies point
            // into the reader's buffer.
            while (const auto frame = m_frames.next()) {
                if (const Outcome outcome = handle(*frame); outcome != Outcome::Serving)
                    return outcome;
            }
            // `next` answers nothing both for an incomplete frame and for a broken stream; this
            // tells them apart.
            if (m_frames.isBroken())
                return Outcome::Broken;
        }
        return Outcome::Serving;
    }

    Outcome handle(const FrameReader::Frame& frame)
    {
        // Until the stack exists, any frame but `Start` ends the process's service. Afterwards a
        // second `Start` falls to the default case and counts as broken.
        if (!m_stack)
            return frame.kind == Kind::Start ? start(frame.body) : Outcome::NotStarted;
        switch (frame.kind) {
        case Kind::Packet:
            m_stack->input(frame.body);
            return Outcome::Serving;
        case Kind::AddForward:
        case Kind::RemoveForward:
            return forward(frame.kind, frame.body);
        default:
            return Outcome::Broken;
        }
    }

    Outcome start(PacketView body)
    {
        const auto start = parseStart(body);
        // An MTU of 576 passes and 575 does not. The upper bound is also the largest body that a
        // frame can carry.
        if (!start || start->mtu < 576 || start->mtu > 0xFFFF)
            return Outcome::NotStarted;
        try {
            // The callbacks hold `this`, so the server must stay at its address while the stack
            // lives.
            m_stack.emplace(
                UserStack::Addresses{start->network, start->guest, start->netmask, start->host},
                int(start->mtu), m_readiness, [this](PacketView packet) { queuePacket(packet); },
                [this](bool warning, const std::string& text) {
                    // A log line that finds no room is left out, and unlike a packet it is not
                    // counted.
                    if (hasRoomFor(kMaxLogLine))
                        appendLog(m_queue, {warning ? LogLevel::Warning : LogLevel::Info, text});
                });
        } catch (const std::runtime_error&) {
            return Outcome::NotStarted;
        }
        return Outcome::Serving;
    }

    Outcome forward(Kind kind, PacketView body)
    {
        const auto request = parseForward(body);
        if (!request)
            return Outcome::Broken;
        const int result
            = kind == Kind::AddForward
                  ? m_stack->addHostForward(request->hostAddress, request->hostPort, request->guestPort)
                  : m_stack->removeHostForward(request->hostAddress, request->hostPort);
        // The answer is queued without asking for room, so a full queue does not cost the
        // requester its reply; the queue may pass its limit by such small frames.
        appendForwardDone(m_queue, {request->request, result});
        return Outcome::Serving;
    }

    bool hasRoomFor(size_t body) const
    {
        // Counts only bytes not yet sent, and the frame's own overhead: a packet of 1500 bytes
        // needs 1505.
        return m_queue.size() - m_sent + kSizeFieldSize + 1 + body <= kMaxQueuedBytes;
    }

    void queuePacket(PacketView packet)
    {
        if (!hasRoomFor(packet.size())) {
            // Only the first packet of a run of drops is logged, so that the warnings do not fill
            // the queue themselves.
            if (m_dropped++ == 0)
                appendLog(m_queue,
                          {LogLevel::Warning, "Tarnix does not keep up: packets for the device are dropped"});
            return;
        }
        // Reports the run's total ahead of the first packet that fits again, and resets the count
        // so that the next run warns anew.
        if (m_dropped != 0)
            appendLog(m_queue, {LogLevel::Info, std::to_string(std::exchange(m_dropped, 0))
                                                    + " packets for the device were dropped"});
        appendFrame(m_queue, Kind::Packet, packet);
    }

    Outcome flush()
    {
        while (hasQueued()) {
            const platform::Transfer written
                = platform::sendSome(m_link, PacketView(m_queue).subspan(m_sent));
            // Erasing moves all that is still unsent, so it waits until 4 MiB have been written.
            // Without it, a queue that never quite empties would keep its sent bytes and grow on.
            if (written.state == platform::Transfer::State::WouldBlock && m_sent >= kMaxQueuedBytes) {
                // What is written makes room, once in a while.
                m_queue.erase(m_queue.begin(), m_queue.begin() + std::ptrdiff_t(m_sent));
                m_sent = 0;
            }
            if (written.state != platform::Transfer::State::Done)
                return outcomeOf(written);
            m_sent += written.count;
        }
        m_queue.clear();
        m_sent = 0;
        return Outcome::Serving;
    }

    const int m_link;
    platform::ReadinessSet m_readiness;
    FrameReader m_frames;
    // Whole frames in order, of which the first `m_sent` bytes are already written; a frame may be
    // partly sent.
    PacketBytes m_queue;
    size_t m_sent = 0;
    uint64_t m_dropped = 0;
    // Declared last and so destroyed first, while the queue that its callbacks write to still
    // exists.
    std::optional<UserStack> m_stack;
};

} // namespace

// Returns only when the service ends: 0 for a closed link, else `kStackLinkBroken` or
// `kStackNotStarted`. The server does not close `link` itself.
int serveStack(int link)
{
    return StackServer(link).run();
}
