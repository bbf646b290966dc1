/*
 * Puts the stack's process through kills, floods, odd TCP segments and replacement programs, and
 * checks that this process and the device's network carry on. Input goes in as kernel sockets'
 * traffic, as hand-made packets through `send`, or through a TCP connection played segment by
 * segment. The outcome is read from the sockets in the two namespaces, from the captured log and
 * from `stackStarts()`, which goes from 1 to 2 at the first restart. Restarts happen on their own
 * time, so tests poll with `waitUntil`. A test that starts the network several times drops
 * `network` and then `tun` before the next round.
 */
#include "netstack/user_stack.h"
#include "packets.h"
#include "platform/posix/confinement.h"
#include "socket.h"
#include "support/files.h"
#include "support/locations.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "two_stacks.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <future>

using namespace std::chrono_literals;

namespace {

constexpr quint16 kRawPort = 41000;

/// How many descriptors this process holds.
qsizetype openDescriptors()
{
    // Reading the directory takes a descriptor too, and it is counted. The result therefore serves
    // to compare two calls, not as an exact number.
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return qsizetype(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

/// A TCP connection that the test speaks segment by segment, as a device's stack that does what it likes.
class RawConnection {
public:
    // Sends the SYN at once, so the network must have been started. A SYN takes up one sequence
    // number, which puts the first data byte at `initialSequence + 1`.
    RawConnection(VirtualNetworkTest& network, quint32 initialSequence)
        : m_network(network)
        , m_next(initialSequence + 1)
    {
        // The filter is in place before the SYN leaves. Otherwise the answer could reach the
        // device's kernel, which knows no such connection and would reset it.
        network.keepPackets([](const bytes& packet) {
            // Behind an IP header of 20 bytes, the TCP destination port is in bytes 22 and 23,
            // hence the minimum of 24. Byte 9 is the protocol.
            return packet.size() >= 24 && packet[9] == kTcp
                   && qFromBigEndian<quint16>(&packet[22]) == kRawPort;
        });
        network.send(segment(initialSequence, 0, Syn));
    }

    /// Waits for the stack's answer to the SYN and acknowledges it.
    bool establish()
    {
        // Kept packets other than the SYN's answer are dropped. The loop gives up when `nextKept`
        // runs out of patience, which starts anew for each packet.
        for (auto packet = m_network.nextKept(); packet; packet = m_network.nextKept()) {
            if (((*packet)[33] & (Syn | Ack)) == (Syn | Ack)) {
                // The stack's SYN takes up one sequence number as well, so its own number plus one
                // is acknowledged.
                m_acknowledged = qFromBigEndian<quint32>(&(*packet)[24]) + 1;
                m_network.send(segment(m_next, m_acknowledged, Ack));
                return true;
            }
        }
        return false;
    }

    // Takes the sequence number as given, so that segments can leave gaps or come out of order.
    // The acknowledgement stays at that of the handshake, so call `establish` first.
    void sendAt(quint32 sequence, QByteArrayView data, uint8_t flags = Ack | Psh, quint16 urgentPointer = 0)
    {
        m_network.send(segment(sequence, m_acknowledged, flags, data, urgentPointer));
    }
    quint32 next() const { return m_next; }

private:
    bytes segment(quint32 sequence, quint32 acknowledged, uint8_t flags, QByteArrayView data = {},
                  quint16 urgentPointer = 0) const
    {
        return tcpPacket(ip(kDevice), kRawPort, ip(kServer), kPort, sequence, acknowledged, flags, data,
                         urgentPointer);
    }

    VirtualNetworkTest& m_network;
    // Stays at the first byte after the SYN, whatever has been sent; callers add their own offsets
    // to it.
    quint32 m_next;
    // Zero until `establish` has seen the stack's answer, as the SYN itself acknowledges nothing.
    quint32 m_acknowledged = 0;
};

/// What the device's stack sends on one connection, as the bytes after its SYN.
struct Segment {
    quint32 offset; ///< from the first byte after the SYN
    QByteArray data;
    uint8_t flags = Ack | Psh;
    quint16 urgentPointer = 0;
};

// One row of the test below: the segments in the order of sending, and what is to come of them.
struct HostileShape {
    const char* name;
    quint32 initialSequence;
    std::vector<Segment> segments;
    QByteArray atServer; ///< what the server receives, exactly; nothing to check where the stack ends
    bool endsTheStack;
};

// In the first row data starts at 0xFFFFFF38. The segment at offset 0x64 goes first, from
// 0xFFFFFF9C, and its 100 bytes end exactly where the number wraps to 0. It has to wait for the
// 100 bytes before it, which are sent second. In the last row both urgent pointers mean the same
// place: 0 + 10 and 5 + 5.
const HostileShape kHostileShapes[] = {
    // The reassembly queue of libslirp 4.7 ends at sequence number 0, where it takes the connection for a
    // segment.
    {"QueueEndingAtSequenceZero",
     0xFFFFFF37,
     {{0x64, QByteArray(100, 'b')}, {0, QByteArray(100, 'a')}},
     {},
     true},
    {"UrgentPointerBeyondTheSegment", 1000, {{0, "x", Ack | Psh | Urg, 2000}}, "x", false},
    {"UrgentPointerOverTwoSegments",
     1000,
     {{0, "abcde", Ack | Psh | Urg, 10}, {5, "fghij", Ack | Psh | Urg, 5}},
     "abcdefghij",
     false},
};

// GoogleTest finds this by argument-dependent lookup, and names the row in its messages instead of
// dumping the object's bytes.
void PrintTo(const HostileShape& shape, std::ostream* out)
{
    *out << shape.name;
}

class HostileSegments : public VirtualNetworkTest, public testing::WithParamInterface<HostileShape> {};
// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(, HostileSegments, testing::ValuesIn(kHostileShapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

TEST_P(HostileSegments, EndAtMostTheStacksProcessAndReachThePeerAsSent)
{
    const HostileShape& shape = GetParam();
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    RawConnection raw(*this, shape.initialSequence);
    ASSERT_TRUE(raw.establish());
    Socket atServer = server.accept();
    const LogCapture log;

    // The sum is a quint32 and wraps as TCP sequence numbers do.
    for (const Segment& segment : shape.segments)
        raw.sendAt(raw.next() + segment.offset, segment.data, segment.flags, segment.urgentPointer);

    if (shape.endsTheStack) {
        ASSERT_TRUE(waitUntil([&] { return stackStarts() == 2; })) << "the stack's process is started again";
        EXPECT_EQ(log.count("the device's connections are reset"), 1) << qPrintable(log.text());
    } else {
        // The FIN follows the last byte directly, at `next() + 10` for the row of ten bytes.
        // Further on it would leave a gap, and the server would not see the stream end.
        const quint32 end = raw.next() + quint32(shape.atServer.size());
        raw.sendAt(end, {}, Ack | Fin);
        EXPECT_EQ(atServer.receiveAll(), shape.atServer) << "the peer receives exactly what the device sent";
        EXPECT_EQ(stackStarts(), 1);
    }
    // An empty filter keeps nothing, so the device's kernel gets every packet again, also on
    // `kRawPort`, which it might pick for the connection below.
    keepPackets({});
    const auto begun = std::chrono::steady_clock::now();
    // Each try takes a new socket. The time measured covers all tries, including those made while
    // the stack is not back yet.
    EXPECT_TRUE(waitUntil([&] { return Socket::tcp(*device).connect(kServer, kPort); }));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s) << "the device's network is back within a second";
}

TEST_F(VirtualNetworkTest, AStackKilledInATransferIsStartedAgainLessOftenAsItEndsAgain)
{
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    Socket client = Socket::tcp(*device);
    ASSERT_TRUE(client.connect(kServer, kPort));
    Socket atServer = server.accept();
    const LogCapture log;

    // `send` blocks, so it runs on a thread of its own. 64 MiB is meant to outlast the buffers on
    // the way, so that the kill comes in mid-transfer.
    auto upload = std::async(std::launch::async, [&] { return client.send(noise(64 << 20)); });
    // The first bytes at the server prove that the transfer is under way before the process is
    // killed.
    ASSERT_TRUE(atServer.receive().value_or("").size() > 0);
    ASSERT_EQ(::kill(pid_t(stackProcess()), SIGKILL), 0);
    EXPECT_LT(atServer.receiveAll().size(), 64 << 20) << "the transfer is cut";
    EXPECT_FALSE(upload.get()) << "the device's connection is reset";

    // The process number is awaited too, because it goes to `kill` below, where 0 would mean the
    // test's own process group.
    ASSERT_TRUE(waitUntil([&] { return stackStarts() == 2 && stackProcess() > 0; }));
    EXPECT_EQ(log.count("killed by signal 9"), 1) << qPrintable(log.text());
    EXPECT_TRUE(Socket::tcp(*device).connect(kServer, kPort));

    ASSERT_EQ(::kill(pid_t(stackProcess()), SIGKILL), 0);
    // The counter includes the first start, so the second kill leads to 3.
    ASSERT_TRUE(waitUntil([&] { return stackStarts() == 3 && stackProcess() > 0; }));
    EXPECT_TRUE(log.contains("ended 2 times in a row")) << qPrintable(log.text());
    EXPECT_TRUE(Socket::tcp(*device).connect(kServer, kPort));
}

TEST_F(VirtualNetworkTest, AForwardMadeBeforeARestartIsMadeAgainAfterIt)
{
    start();
    Socket page = Socket::tcp(*device);
    ASSERT_TRUE(page.listen(kDevice, 80));
    // The host port is not known beforehand. The same number has to work after the restart, since
    // callers have no way here to learn of another.
    const int port = handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback);
    ASSERT_GT(port, 0);

    ASSERT_EQ(::kill(pid_t(stackProcess()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return stackStarts() == 2; }));

    Socket request = Socket::tcp(*host);
    // The new process may count as started before its forward is made again, hence the retries.
    // Each try replaces `request` by a fresh socket, and the one that connected is used below.
    ASSERT_TRUE(waitUntil([&] { return (request = Socket::tcp(*host)).connect("127.0.0.1", port); }));
    ASSERT_TRUE(request.send("request"));
    EXPECT_EQ(page.accept().receive(), "request");
    // A result of 0 shows that the forward is still known under its old port after the restart.
    EXPECT_EQ(handle->removeHostForwardBlocking(SlirpHandle::kLoopback, port), 0);
}

/// The line of a file in /proc that starts with `key`, or nothing.
QByteArray procLine(qint64 process, const char* file, const QByteArray& key)
{
    QFile entries(QStringLiteral("/proc/%1/%2").arg(process).arg(file));
    // A process that has ended gives an empty result, which matches none of the expectations
    // below.
    if (!entries.open(QIODevice::ReadOnly))
        return {};
    // `simplified` turns each run of blanks and tabs into one space, so the padded columns of
    // `limits` can be compared as "Max open files 1024 1024 files".
    for (const QByteArray& line : entries.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.simplified();
    }
    return {};
}

TEST_F(VirtualNetworkTest, TheStacksProcessHoldsNoDescriptorOfTarnixsAndRunsConfined)
{
    QTemporaryFile secret;
    ASSERT_TRUE(secret.open());
    // Opened without O_CLOEXEC and before `start`, so a child process gets it unless it is closed
    // on the way.
    const platform::FileDescriptor leaked(::open(qPrintable(secret.fileName()), O_RDONLY)); // inherited
    start();
    ASSERT_GT(handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback), 0) << "it serves, confined";
    const qint64 process = stackProcess();
    for (const auto& entry :
         std::filesystem::directory_iterator(QStringLiteral("/proc/%1/fd").arg(process).toStdString())) {
        // With an error code, a descriptor that closes during the walk yields an empty path
        // instead of an exception, and an empty path differs from the file's name.
        std::error_code unreadable;
        EXPECT_NE(std::filesystem::read_symlink(entry.path(), unreadable).string(),
                  secret.fileName().toStdString());
    }
    // Standard error is left out: only 0 and 1 are expected to be /dev/null.
    for (const char* standard : {"0", "1"}) {
        EXPECT_EQ(std::filesystem::read_symlink(
                      QStringLiteral("/proc/%1/fd/%2").arg(process).arg(standard).toStdString()),
                  "/dev/null")
            << "the stack reads nothing of Tarnix's input, and writes nothing to its output";
    }
    // A process whose session has its own number leads that session, and a new session starts
    // without a controlling terminal.
    EXPECT_EQ(::getsid(pid_t(process)), pid_t(process))
        << "no terminal of Tarnix's is the stack's to type into";
    // The two numbers are the soft and the hard limit, so the process cannot raise the soft one
    // any further.
    EXPECT_EQ(procLine(process, "limits", "Max open files"), "Max open files 1024 1024 files");
    // Mode 2 means that a system call filter is installed. It is expected only where the platform
    // has such filters, unlike NoNewPrivs below.
    if (platform::confinement::canFilterSystemCalls()) {
        EXPECT_EQ(procLine(process, "status", "Seccomp:"), "Seccomp: 2");
    }
    EXPECT_EQ(procLine(process, "status", "NoNewPrivs:"), "NoNewPrivs: 1");
}

TEST_F(VirtualNetworkTest, TwentyThousandFlowsLeaveTarnixsDescriptorsAndTheNewestConnection)
{
    constexpr int kFlows = 20'000;
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    Socket sink = Socket::udp(*host);
    ASSERT_TRUE(sink.bind(kServer, kPort));
    // The first start opens descriptors in this process as well, so it has to be over before they
    // are counted.
    ASSERT_TRUE(waitUntil([&] { return stackStarts() > 0; }));
    const qsizetype before = openDescriptors();

    // 20,000 flows stay below the modulus of 64,000, so the source ports run from 1024 to 21023
    // without a repeat, and each datagram is a flow of its own.
    for (int flow = 0; flow < kFlows; ++flow)
        send(ipv4Packet(ip(kDevice), ip(kServer), 0, 0, udpDatagram(1024 + flow % 64000, kPort, "!")));

    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(stackStarts(), 1);
    Socket newest = Socket::tcp(*device);
    EXPECT_TRUE(newest.connect(kServer, kPort)) << "the idlest flows make room";
    Socket atServer = server.accept();
    EXPECT_TRUE(newest.send("newest"));
    EXPECT_EQ(atServer.receive(), "newest");
}

/// The network's process replaced by one that misbehaves as `way` says.
class HostileStackTest : public VirtualNetworkTest {
protected:
    // The variable and the program have to be set before `start`, as a child process gets its
    // environment when it is launched.
    void startHostile(const std::string& way)
    {
        ::setenv("TARNIX_HOSTILE_STACK", way.c_str(), 1);
        SlirpManager::runStackProgram(programPath("tarnix_hostile_stack"));
        start();
    }
    void TearDown() override
    {
        // The stack reads and writes `tun`, so it has to end before the descriptor is closed. The
        // program and the variable are put back for the tests that follow in this process.
        network.reset();
        tun = {};
        SlirpManager::runStackProgram({});
        ::unsetenv("TARNIX_HOSTILE_STACK");
    }
};

TEST_F(HostileStackTest, AStackThatSendsWhatTarnixDoesNotTakeIsEndedAndStartedAgain)
{
    const struct {
        const char* way;
        const char* reason;
    } cases[] = {
        {"oversized frame", "sent what is no frame"},
        {"unknown kind", "sent a message that Tarnix does not take"},
        {"kind meant for the stack", "sent a message that Tarnix does not take"},
        {"answer to nothing asked", "answered a request that it was not asked"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.way);
        const LogCapture log;
        startHostile(shape.way);
        // The replacement misbehaves after every start, so the count may already be past 2 when it
        // is looked at.
        EXPECT_TRUE(waitUntil([&] { return log.contains(shape.reason) && stackStarts() >= 2; }))
            << qPrintable(log.text());
        network.reset();
        tun = {};
    }
}

TEST_F(HostileStackTest, AForwardThatTheStackDoesNotMakeFailsAndEndsTheStack)
{
    // Another program's port on the loopback, where the agent's page would go with its key.
    const platform::FileDescriptor other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays 0, which lets the kernel choose a free one; `getsockname` below reads it
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(other.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
    // As the port listens, a connection to it would succeed. That alone must not pass for the
    // stack's own forward.
    ASSERT_EQ(::listen(other.get(), 1), 0);
    ASSERT_EQ(::getsockname(other.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int otherPort = ntohs(address.sin_port);

    // With host port 0 any number may be the answer, so the first row can only fail on who listens
    // there. The second gives the very port asked for, again held by this process. The third is
    // off by one from the port asked for, and the last never answers.
    const struct {
        std::string way;
        int hostPort;
        const char* reason;
    } cases[] = {
        {"answer port " + std::to_string(otherPort), 0, "answered with a port on which it does not listen"},
        {"answer port " + std::to_string(otherPort), otherPort,
         "answered with a port on which it does not listen"},
        {"answer port " + std::to_string(otherPort + 1), otherPort,
         "answered with a port that it was not asked for"},
        {"silent", 0, "does not answer"},
    };
    for (const auto& shape : cases) {
        SCOPED_TRACE(shape.way + " for host port " + std::to_string(shape.hostPort));
        const LogCapture log;
        startHostile(shape.way);
        ASSERT_TRUE(waitUntil([&] { return handle->isReady(); }));
        EXPECT_EQ(handle->addHostForwardBlocking(80, SlirpHandle::kLoopback, shape.hostPort),
                  SlirpManager::kForwardFailed);
        EXPECT_TRUE(waitUntil([&] { return log.contains(shape.reason) && stackStarts() >= 2; }))
            << qPrintable(log.text());
        network.reset();
        tun = {};
    }
}

TEST_F(HostileStackTest, AStackThatTakesNothingWhileTheDevicesPacketsAreDroppedIsEndedAndStartedAgain)
{
    const LogCapture log;
    startHostile("silent");
    ASSERT_TRUE(waitUntil([&] { return stackStarts() == 1; }));
    // All packets belong to one flow; what counts is their volume, 2000 times 1400 bytes of
    // payload or 2.8 MB.
    const bytes packet
        = ipv4Packet(ip(kDevice), ip(kServer), 0, 0, udpDatagram(5000, kPort, QByteArray(1400, 'u')));
    for (int sent = 0; sent < 2000; ++sent) // beyond the link's buffers and Tarnix's queue
        send(packet);
    // Each poll sends one more packet, so that packets go on being dropped for as long as the test
    // waits.
    EXPECT_TRUE(waitUntil([&] {
        send(packet);
        return log.contains("has taken nothing") && stackStarts() >= 2;
    })) << qPrintable(log.text());
}

/// An ICMP echo request with identifier `identifier`, its checksum right.
bytes echoRequest(quint32 destination, quint16 identifier)
{
    // Type 8 and code 0 make an echo request; the checksum and the identifier start as 0, and the
    // sequence number is 1.
    bytes message{8, 0, 0, 0, 0, 0, 0, 1, 'p', 'i', 'n', 'g'};
    qToBigEndian(identifier, &message[4]);
    // The checksum covers the identifier, so it comes after it, and its own field has to be 0
    // while it is summed.
    qToBigEndian(internetChecksum(message), &message[2]);
    bytes packet = ipv4Packet(ip(kDevice), destination, 0, 0, message);
    // Protocol 1 is ICMP. Changing it makes the header's checksum stale, so the field is cleared
    // and the 20 bytes are summed again.
    packet[9] = 1;
    qToBigEndian(quint16(0), &packet[10]);
    qToBigEndian(internetChecksum(ByteView(packet).first(20)), &packet[10]);
    return packet;
}

TEST_F(VirtualNetworkTest, FloodsOfEachKindThatOpensASocketStopAtTheDevicesBound)
{
    // 200 more than the device may have open, so that the bound is reached in every kind of flood.
    constexpr int kFlood = int(UserStack::kMaxSockets) + 200;
    /// Beside the sockets of the device: the link, the readiness set, the standard three, and the like.
    constexpr qsizetype kOwnDescriptors = 16;
    const struct {
        const char* name;
        // Packet `n` has to open a flow of its own, so `n` goes into the source port or the echo
        // identifier.
        std::function<bytes(int)> packet;
        bool refuses; ///< rather than giving up the idlest UDP flow
    } floods[] = {
        {"connections",
         [](int n) { return tcpPacket(ip(kDevice), quint16(20000 + n), ip(kServer), kPort, 1000, 0, Syn); },
         true},
        {"pings", [](int n) { return echoRequest(ip(kServer), quint16(n)); }, true},
        {"name queries",
         [](int n) {
             return ipv4Packet(ip(kDevice), ip(kGateway), 0, 0, udpDatagram(20000 + n, 53, "query"));
         },
         false},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        const LogCapture log;
        start();
        Socket server = Socket::tcp(*host);
        ASSERT_TRUE(server.listen(kServer, kPort));
        ASSERT_TRUE(waitUntil([&] { return handle->isReady(); }));
        for (int n = 0; n < kFlood; ++n)
            send(flood.packet(n));
        // The stack answers in order: once this is answered, it has taken every packet before it.
        ASSERT_GT(handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback), 0);
        const qint64 process = stackProcess();
        // The walk's own descriptor belongs to this process and not to the stack's, so unlike in
        // `openDescriptors` it is not counted.
        const auto descriptors = std::distance(
            std::filesystem::directory_iterator(QStringLiteral("/proc/%1/fd").arg(process).toStdString()),
            std::filesystem::directory_iterator());
        EXPECT_LE(descriptors, qsizetype(UserStack::kMaxSockets) + kOwnDescriptors);
        // Connections and pings beyond the bound are turned away with a log line. A name query
        // takes the place of the idlest UDP flow instead, so that line must be absent.
        EXPECT_EQ(log.contains("as many as it may"), flood.refuses) << qPrintable(log.text());
        EXPECT_EQ(stackStarts(), 1);
        network.reset();
        tun = {};
    }
}

} // namespace
