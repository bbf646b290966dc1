/*
 * Sends real traffic between the kernel stacks of device and host through the user-space network,
 * and checks what arrives, what is refused and what stays out of reach. Tests open sockets in
 * either namespace, talk through them and compare both ends; forwards are made and removed through
 * `handle`. Settings that the stack or its sockets take over at their start, such as the name
 * server or buffer sizes, are made before `start`.
 */
#include "netns/network_namespace.h"
#include "netstack/user_stack.h"
#include "socket.h"
#include "support/files.h"
#include "support/wait.h"
#include "two_stacks.h"
#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"
#include "vnet/virtual_network.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <future>

using namespace Qt::Literals;
using namespace std::chrono_literals;

namespace {

// Compared in place of the data, so that a mismatch prints 40 characters and not 8 MiB.
QByteArray digest(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
}

class VirtualNetworkAtMtu : public VirtualNetworkTest, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(, VirtualNetworkAtMtu, testing::Values(1500, 8192),
                         testing::PrintToStringParamName());

TEST_P(VirtualNetworkAtMtu, CarriesTcpBothWaysAtOnceUnchanged)
{
    start(GetParam());
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    Socket onDevice = Socket::tcp(*device);
    ASSERT_TRUE(onDevice.connect(kServer, kPort));
    Socket onHost = server.accept();

    // Each direction has its own seed, so data that ended up in the wrong direction would not
    // match.
    const auto transfer = [](Socket* from, Socket* to, quint32 seed) {
        const QByteArray data = noise(8 << 20, seed);
        // Sending needs its own thread: 8 MiB can fill the buffers, and `send` would then wait for
        // a reader that has not started.
        auto sent = std::async(std::launch::async, &Socket::send, from, data);
        QByteArray received;
        // Counts bytes instead of waiting for the stream's end, as both sides stay open. An empty
        // chunk means an end or an error and stops the loop, and the size check then fails.
        while (received.size() < data.size()) {
            const QByteArray chunk = to->receive().value_or("");
            if (chunk.isEmpty())
                break;
            received += chunk;
        }
        EXPECT_TRUE(sent.get());
        EXPECT_EQ(received.size(), data.size());
        EXPECT_EQ(digest(received), digest(data));
    };
    auto upload = std::async(std::launch::async, transfer, &onDevice, &onHost, 1);
    transfer(&onHost, &onDevice, 2);
    upload.get();

    EXPECT_LE(largestPacket, size_t(GetParam()));
    // Packets must also make use of the MTU: for 1500 the largest has to be over 1425 bytes, for
    // 8192 over 7782.
    EXPECT_GT(largestPacket, size_t(GetParam() * 0.95));
}

TEST_F(VirtualNetworkTest, AnswersDnsFromTheGatewayAddress)
{
    // Before `start`, so that the stack finds this name server.
    useNameServer(kResolver);
    start();

    Socket resolver = Socket::udp(*host);
    ASSERT_TRUE(resolver.bind(kResolver, 53));
    Socket client = Socket::udp(*device);
    ASSERT_TRUE(client.connect(kGateway, 53) && client.send("question"));
    // The device asked the gateway, yet the question arrives at the resolver; the answer goes back
    // the same way.
    EXPECT_EQ(resolver.answerWith("answer"), "question");
    EXPECT_EQ(client.receive(), "answer");

    Socket tcpResolver = Socket::tcp(*host);
    ASSERT_TRUE(tcpResolver.listen(kResolver, 53));
    EXPECT_TRUE(Socket::tcp(*device).connect(kGateway, 53));
}

TEST_F(VirtualNetworkTest, ServesConnectionsUpToTheDevicesBoundAndRefusesTheNextAtOnce)
{
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));

    // Holds both ends of each connection, so that none closes and frees its place before the bound
    // is tested.
    std::vector<std::pair<Socket, Socket>> connections;
    for (size_t i = 0; i < UserStack::kMaxSockets; ++i) {
        Socket client = Socket::tcp(*device);
        ASSERT_TRUE(client.connect(kServer, kPort)) << i;
        connections.emplace_back(std::move(client), server.accept());
    }
    // All are sent before the first is read, so every connection has to carry data while all the
    // others are open.
    for (size_t i = 0; i < connections.size(); ++i)
        ASSERT_TRUE(connections[i].second.send(QByteArray::number(qulonglong(i))));
    for (size_t i = 0; i < connections.size(); ++i)
        ASSERT_EQ(connections[i].first.receive(), QByteArray::number(qulonglong(i)));

    Socket beyond = Socket::tcp(*device);
    EXPECT_FALSE(beyond.connect(kServer, kPort));
    EXPECT_EQ(errno, ECONNREFUSED) << "refused by a reset, not left to time out";
    // Connecting a UDP socket sends nothing and so succeeds; the refusal of the datagram only
    // shows in `receive`.
    Socket datagrams = Socket::udp(*device);
    ASSERT_TRUE(datagrams.connect(kServer, kPort) && datagrams.send("beyond"));
    EXPECT_EQ(datagrams.receive(), std::nullopt);
    EXPECT_EQ(errno, EHOSTUNREACH) << "refused by an ICMP notice";

    // Closes both ends of one connection. The stack learns of it a little later, hence the
    // retries.
    connections.pop_back();
    EXPECT_TRUE(waitUntil([&] { return Socket::tcp(*device).connect(kServer, kPort); }))
        << "a socket given up makes room";
}

TEST_F(VirtualNetworkTest, SurvivesAnUploadToAServerThatHasHungUp)
{
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    Socket client = Socket::tcp(*device);
    ASSERT_TRUE(client.connect(kServer, kPort));
    // The accepted socket is a temporary and closes at the end of this statement, which is the
    // hang-up.
    server.accept();
    EXPECT_EQ(client.receiveAll(), "");

    // Whether this succeeds is left open; what counts is that the stack still takes a new
    // connection afterwards.
    client.send(noise(8 << 20));
    EXPECT_TRUE(Socket::tcp(*device).connect(kServer, kPort));
}

TEST_F(VirtualNetworkTest, FinishesAnUploadThatBothSidesHaveClosed)
{
    // With the host's buffers this small, most of the upload has to wait in the stack.
    for (const char* setting : {"/proc/sys/net/ipv4/tcp_wmem", "/proc/sys/net/ipv4/tcp_rmem"}) {
        // The numbers are the minimum, default and maximum size. The flush makes the write happen
        // here, so that a failure shows in the stream's state. Sockets take the sizes when they
        // are made, so this precedes them all.
        if (!(std::ofstream(setting) << "4096 4096 4096" << std::flush))
            GTEST_SKIP() << "cannot write " << setting;
    }
    start();
    Socket server = Socket::tcp(*host);
    ASSERT_TRUE(server.listen(kServer, kPort));
    Socket client = Socket::tcp(*device);
    ASSERT_TRUE(client.connect(kServer, kPort));
    Socket slowReader = server.accept();

    ASSERT_TRUE(client.send(QByteArray(40'000, 'x')));
    // First the device and then the host ends its sending. Five connections after each are round
    // trips through the stack, which give it time to handle the end while the upload still waits.
    for (Socket* side : {&client, &slowReader}) {
        side->finishSending();
        for (int roundTrip = 0; roundTrip < 5; ++roundTrip)
            ASSERT_TRUE(Socket::tcp(*device).connect(kServer, kPort));
    }
    EXPECT_EQ(slowReader.receiveAll().size(), 40'000);
    // An empty result is the stream's proper end; after an error there would be no value.
    EXPECT_EQ(client.receive(), "");
}

TEST_F(VirtualNetworkTest, KeepsTheDeviceFromTheHostsLoopbackServices)
{
    start();
    Socket tcpService = Socket::tcp(*host);
    Socket udpService = Socket::udp(*host);
    Socket remote = Socket::udp(*host);
    ASSERT_TRUE(tcpService.listen("127.0.0.1", kPort) && udpService.bind("127.0.0.1", kPort));
    ASSERT_TRUE(remote.bind(kServer, kPort));

    for (const char* address : {kGateway, "192.168.77.249"})
        EXPECT_FALSE(Socket::tcp(*device).connect(address, kPort)) << address;
    // `kServer` comes last: its datagram is the one that may arrive, and it marks that those
    // before it have been handled.
    for (const char* address :
         {"127.0.0.1", "0.0.0.0", "255.255.255.255", kGateway, "192.168.77.249", kServer})
        injectUdp(address, kPort);

    EXPECT_EQ(remote.receive(), "!"); // the last packet has passed, so the others have had their chance
    EXPECT_FALSE(udpService.hasInput());
    EXPECT_FALSE(tcpService.hasInput());
}

TEST_F(VirtualNetworkTest, ServesNoHostFileOverTftp)
{
    start();
    Socket client = Socket::udp(*device);
    // The `_ba` literal keeps the zero bytes within the text, where a plain C string would end at
    // the first.
    ASSERT_TRUE(client.connect("192.168.77.249", 69) && client.send("\0\1/etc/passwd\0octet\0"_ba));
    EXPECT_EQ(client.receive().value_or("").left(2), "\0\5"_ba) << "expected a TFTP error packet";
}

TEST_F(VirtualNetworkTest, AFreshForwardTakesTwelveParallelRequests)
{
    start();
    Socket page = Socket::tcp(*device);
    ASSERT_TRUE(page.listen(kDevice, 80));
    const int port = handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback);
    ASSERT_GT(port, 0);

    // The stack is held up meanwhile, so that all twelve have to wait in the backlog.
    const qint64 process = stackProcess();
    // The kernel completes connections to a listening socket even while its process is stopped, as
    // long as the backlog has room.
    ASSERT_EQ(::kill(pid_t(process), SIGSTOP), 0);
    std::vector<Socket> requests;
    // The loop uses EXPECT and `HasFailure` rather than ASSERT, which would return and leave the
    // process stopped.
    for (int i = 0; i < 12 && !HasFailure(); ++i) {
        requests.push_back(Socket::tcp(*host));
        EXPECT_TRUE(requests.back().connect("127.0.0.1", port)
                    && requests.back().send(QByteArray::number(i)));
    }
    ::kill(pid_t(process), SIGCONT);

    // The order of arrival does not matter: each answer carries the number from its own request,
    // and closing the socket ends the stream that `receiveAll` reads.
    for (size_t i = 0; i < requests.size(); ++i) {
        Socket request = page.accept();
        request.send("page " + request.receive().value_or(""));
    }
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].receiveAll(), "page " + QByteArray::number(qulonglong(i)));
}

TEST_F(VirtualNetworkTest, OpensAndClosesEachForwardOnce)
{
    start();
    constexpr quint32 kAll = SlirpHandle::kAllAddresses;
    EXPECT_EQ(handle->addHostForwardBlocking(80, kAll, kPort), kPort);
    EXPECT_EQ(handle->addHostForwardBlocking(80, kAll, kPort), -1);
    EXPECT_TRUE(Socket::tcp(*host).connect(kServer, kPort));
    // Cut to 16 bits, 69536 would be 4000 again and would close the forward that is open; the next
    // line shows that it still is.
    EXPECT_EQ(handle->removeHostForwardBlocking(kAll, kPort + 65536), -1);
    EXPECT_EQ(handle->removeHostForwardBlocking(kAll, kPort), 0);
    EXPECT_EQ(handle->removeHostForwardBlocking(kAll, kPort), -1);
    EXPECT_FALSE(Socket::tcp(*host).connect(kServer, kPort));

    // Each pair has one port out of range: a guest port of 0 or 65536, or a host port of -1 or
    // 69536. The last would be 4000 if it were cut to 16 bits.
    for (const auto& [guestPort, hostPort] : {std::pair{0, 0}, {65536, 0}, {80, -1}, {80, 65536 + kPort}})
        EXPECT_EQ(handle->addHostForwardBlocking(guestPort, kAll, hostPort), -1)
            << guestPort << ' ' << hostPort;
}

TEST_F(VirtualNetworkTest, AStackThatEndsReleasesItsPortsAndItsCallers)
{
    // Without a stack the call has to fail at once instead of waiting for one.
    EXPECT_EQ(handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback), -1);
    start();
    ASSERT_EQ(handle->addHostForwardBlocking(80, SlirpHandle::kLoopback, kPort), kPort);

    QSemaphore calling;
    std::vector<std::future<void>> callers;
    for (int i = 0; i < 4; ++i) {
        callers.push_back(std::async(std::launch::async, [&] {
            calling.release();
            // Nothing is forwarded from port 1, so the calls change nothing and merely keep the
            // stack busy with requests until it is gone.
            while (handle->isReady())
                handle->removeHostForwardBlocking(SlirpHandle::kLoopback, 1);
        }));
    }
    // Each thread releases once before its first call, so all four are running when the stack is
    // ended.
    calling.acquire(4);
    network.reset();
    // Destroying a future from `std::async` waits for its thread, so a caller that was never
    // released would hang the test here.
    callers.clear();

    EXPECT_EQ(handle->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback), -1);
    EXPECT_FALSE(Socket::tcp(*host).connect("127.0.0.1", kPort));
}

} // namespace
