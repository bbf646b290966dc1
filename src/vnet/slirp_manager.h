#pragma once

#include "core/bytes.h"
#include "netstack/stack_protocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;
class StackRunner;

/// The user-mode TCP/IP stack that turns the device's IPv4 packets into host sockets, and back. The stack
/// runs in a process of its own, tarnix-net, so that no packet can crash Tarnix, read its memory or use up
/// its descriptors; this object starts it, speaks to it over a socket pair, and starts it again whenever it
/// ends, less often when it ends again and again, with the forwards it had. Meanwhile the device's
/// connections are reset. Single-threaded: it lives on the event loop of its thread, where it starts the
/// stack. Other threads use a `SlirpHandle`. Addresses are IPv4 in network byte order.
class SlirpManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kForwardFailed = -1;
    /// Of the device's packets that wait for the stack; beyond it they are dropped, and counted.
    static constexpr size_t kMaxQueuedBytes = 1 << 20;
    /// For the stack to answer a forward, or to take any of the frames that wait for it while the device's
    /// packets are dropped; one that does not is ended and started again.
    static constexpr std::chrono::seconds kReplyTimeout{3};
    /// A stack that ran this long starts again at once when it ends.
    static constexpr std::chrono::seconds kSteadyRun{60};
    /// The longest wait before a start, for a stack that ends again and again.
    static constexpr std::chrono::seconds kLongestRestartDelay{30};

    using Done = std::function<void(int result)>;

    SlirpManager(quint32 network, quint32 guestAddress, quint32 netmask, quint32 hostAddress, int mtu,
                 QObject* parent = nullptr);
    ~SlirpManager() override;

    /// For measurements only: every stack made from now on runs on a thread of this process.
    static void runStacksInThisProcess(bool inThisProcess);
    /// For tests only: every stack made from now on runs `program`, or, for an empty one, the one beside
    /// Tarnix.
    static void runStackProgram(const QString& program);

    /// Forwards a TCP port of the host (0: any free one) to the device. `done` gets the port bound, or -1.
    void addHostForward(int guestPort, quint32 hostAddress, int hostPort, Done done);
    /// `done` gets 0, or -1 when there is no such forward.
    void removeHostForward(quint32 hostAddress, int hostPort, Done done);

    /// The process that runs the stack now; -1 while none does.
    qint64 stackProcess() const;
    /// The starts of the stack so far, the first among them.
    int starts() const { return m_starts; }

public slots:
    /// One IPv4 packet from the device: `len` bytes of `msg` from `offset`.
    void inputPacket(QSharedPointer<bytes> msg, int offset, int len);

signals:
    /// One IPv4 packet for the device.
    void signalSendPacket(QSharedPointer<bytes> packet);
    /// The packets since the last such signal came in one read from the stack, and may share a command.
    void signalPassSent();

private:
    struct Forward {
        quint32 hostAddress;
        int hostPort; ///< the one bound
        int guestPort;
    };
    struct Request {
        Done done;
        QElapsedTimer sent;
        std::optional<Forward> adds; ///< the forward that a success makes
        std::optional<Forward> removes;
        bool replays = false; ///< of a forward that the last stack had; nobody waits for it
    };

    void start();
    void restartLater();
    void onEnded();
    void send(const PacketBytes& frame);
    void flush();
    void readFrames();
    void handle(const stack_protocol::FrameReader::Frame& frame);
    void finish(const stack_protocol::ForwardDone& done);
    void log(const stack_protocol::LogLine& line);
    void request(stack_protocol::Kind kind, const Forward& forward, Request request);
    void checkReplies();
    void endBroken(const char* reason);
    void failRequests();

    const stack_protocol::Start m_start;
    std::unique_ptr<StackRunner> m_runner;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer* m_restart;
    QTimer* m_replies;
    stack_protocol::FrameReader m_frames;
    PacketBytes m_queue; ///< frames for the stack, from `m_sent` on
    size_t m_sent = 0;
    PacketBytes m_frame;   ///< reused for each packet
    quint64 m_dropped = 0; ///< of the device's packets, since the last that the stack took
    std::vector<Forward> m_forwards;
    std::map<quint32, Request> m_requests;
    quint32 m_nextRequest = 1;
    int m_starts = 0;
    int m_logLines = 0;
    int m_earlyEnds = 0; ///< of the runs in a row that ended within `kSteadyRun` of their start
    QElapsedTimer m_running;
    QElapsedTimer m_lastTaken; ///< since the stack last took bytes of `m_queue`, or it began to wait
};
