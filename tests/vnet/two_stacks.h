/*
 * Connects the device's kernel stack with the user-space one: packets read from a TUN interface in
 * the device's namespace go into `SlirpManager`, and those it emits are written back, unless a
 * test's filter keeps them. `SetUp` makes both namespaces and enters the host's; `start` then
 * builds the network and must come before any call that uses `stack`. The stack runs on another
 * thread, so tests reach it through blocking queued calls, and what both threads touch is behind a
 * mutex or atomic.
 */
#pragma once

// The fixture of the network tests: the device's kernel stack and the host's, each in a namespace of its own.

#include "core/bytes.h"
#include "netns/network_namespace.h"
#include "netstack/internet_checksum.h"
#include "socket.h"
#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"
#include "vnet/virtual_network.h"

#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The device and its gateway share one network. The server and the resolver come from a range
// reserved for documentation and are added to the host's own namespace, so no traffic needs to
// leave the machine.
inline constexpr char kDevice[] = "192.168.77.9";
inline constexpr char kGateway[] = "192.168.77.1";
inline constexpr char kServer[] = "192.0.2.10";
inline constexpr char kResolver[] = "192.0.2.53";
inline constexpr int kPort = 4000;

/// Two kernel network stacks, "host" and "device", with nothing between them but ours.
class VirtualNetworkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip here returns before the namespaces are made, and the test's body is then not run.
        if (const std::string reason = NetworkNamespace::whyUnavailable(); !reason.empty())
            GTEST_SKIP() << reason;
        host.emplace();
        device.emplace();
        host->addLocalAddress(ip(kServer));
        host->addLocalAddress(ip(kResolver));
        // From here on, new sockets and the stack's process belong to the host's namespace, so
        // this has to precede `start`.
        host->enter();
    }

    /// Has this process, and so the stack, read `address` as the name server from /etc/resolv.conf.
    void useNameServer(const char* address)
    {
        // The mount must not be seen by the rest of the system: a mount namespace of its own, made
        // private, as a shared one would pass the mount on. Call this before `start`, so that the
        // stack's process inherits it.
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_TRUE(resolvConf.open());
        resolvConf.write(QByteArray("nameserver ") + address + '\n');
        // Whoever opens the mounted file reads what is on disk, not what is still in this object's
        // buffer.
        resolvConf.flush();
        ASSERT_EQ(::mount(qPrintable(resolvConf.fileName()), "/etc/resolv.conf", nullptr, MS_BIND, nullptr),
                  0);
    }

    void start(int mtu = 8192)
    {
        tun = device->addTunInterface(ip(kDevice), ip("255.255.255.0"), mtu);
        auto created = std::make_unique<SlirpManager>(ip("192.168.77.0"), ip(kDevice), ip("255.255.255.0"),
                                                      ip(kGateway), mtu);
        // Only an observer: `network` takes ownership below, so after `network.reset()` this
        // pointer must not be used until the next `start`.
        stack = created.get();
        // Done before the hand-over, while the stack still belongs to this thread, as a notifier
        // can only become the child of an object on its own thread.
        carryPackets(mtu);
        network.emplace(std::move(created), handle);
    }

    void carryPackets(int mtu)
    {
        auto* notifier = new QSocketNotifier(tun.get(), QSocketNotifier::Read, stack);
        QObject::connect(notifier, &QSocketNotifier::activated, stack, [this, mtu] {
            // The packet starts five bytes into the buffer, so `inputPacket` is also used with an
            // offset; `send` passes 0.
            constexpr int kOffset = 5;
            const auto message = QSharedPointer<bytes>::create(kOffset + mtu);
            // Each read gives one packet, until nothing is left. The buffer is filled again for
            // the next one, so `inputPacket` must be done with it when it returns.
            for (ssize_t size; (size = ::read(tun.get(), message->data() + kOffset, mtu)) > 0;)
                stack->inputPacket(message, kOffset, static_cast<int>(size));
        });
        QObject::connect(stack, &SlirpManager::signalSendPacket, stack,
                         [this](const QSharedPointer<bytes>& packet) {
                             largestPacket = std::max(largestPacket.load(), packet->size());
                             // The upper half of the first byte is the IP version: 0x45 >> 4 is 4.
                             EXPECT_EQ(packet->front() >> 4, 4) << "only IPv4 may reach the device";
                             if (!keep(*packet)) {
                                 EXPECT_GT(::write(tun.get(), packet->data(), packet->size()), 0);
                             }
                         });
    }

public:
    /// From now on the stack's packets that `wanted` picks are kept for `nextKept`, not given to the device.
    void keepPackets(std::function<bool(const bytes&)> wanted)
    {
        // Set by the test's thread while the stack's thread may be in `keep`. Packets already kept
        // stay in the queue.
        const std::scoped_lock lock(keptMutex);
        keepWanted = std::move(wanted);
    }

    bool keep(const bytes& packet)
    {
        const std::scoped_lock lock(keptMutex);
        if (!keepWanted || !keepWanted(packet))
            return false;
        kept.push_back(packet);
        keptChanged.notify_all();
        return true;
    }

    /// The next packet kept, or nothing when none comes in time.
    std::optional<bytes> nextKept(std::chrono::milliseconds patience = std::chrono::seconds(20))
    {
        std::unique_lock lock(keptMutex);
        // The condition is checked before waiting, so a packet kept earlier is not missed.
        if (!keptChanged.wait_for(lock, patience, [this] { return !kept.empty(); }))
            return std::nullopt;
        bytes packet = std::move(kept.front());
        kept.pop_front();
        return packet;
    }

    /// Hands the stack a packet as if the device had sent it.
    void send(const bytes& packet)
    {
        // The call returns once the stack's thread has run it, which is why capturing by reference
        // works. Made on the stack's own thread, it would deadlock.
        QMetaObject::invokeMethod(
            stack, [&] { stack->inputPacket(QSharedPointer<bytes>::create(packet), 0, int(packet.size())); },
            Qt::BlockingQueuedConnection);
    }

    template <typename Result>
    Result onStackThread(const std::function<Result()>& ask)
    {
        Result result{};
        QMetaObject::invokeMethod(
            stack, [&] { result = ask(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    int stackStarts()
    {
        return onStackThread<int>([this] { return stack->starts(); });
    }
    qint64 stackProcess()
    {
        return onStackThread<qint64>([this] { return stack->stackProcess(); });
    }

protected:
    /// Hands the stack a UDP packet that the device's kernel would never send out.
    void injectUdp(const char* destination, int port)
    {
        // The destination, its port and the header's checksum are 0 here and are filled in below.
        bytes packet = hexToBytes("4500001d0000000040110000"
                                  "c0a84d09"
                                  "00000000"
                                  "12340000"
                                  "00090000"
                                  "21");
        const quint32 address = ip(destination);
        // `ip` already gives network byte order, so the address is copied as it is, while the port
        // has to be turned. The checksum comes last because it covers the address.
        std::memcpy(&packet[16], &address, sizeof address);
        qToBigEndian<quint16>(port, &packet[22]);
        qToBigEndian(internetChecksum(ByteView(packet).first(20)), &packet[10]);
        send(packet);
    }

    QTemporaryFile resolvConf;
    std::optional<NetworkNamespace> host;
    std::optional<NetworkNamespace> device;
    platform::FileDescriptor tun;
    // Written on the stack's thread and read on the test's.
    std::atomic<size_t> largestPacket = 0;
    std::mutex keptMutex; ///< guards the three below
    std::function<bool(const bytes&)> keepWanted;
    std::deque<bytes> kept;
    std::condition_variable keptChanged;
    // Exists before `start`, so that a test can also call it while there is no stack.
    QSharedPointer<SlirpHandle> handle = QSharedPointer<SlirpHandle>::create();
    SlirpManager* stack = nullptr;
    // Declared last and so destroyed first: its stack uses `tun`, the filter and the queue above
    // until it ends.
    std::optional<VirtualNetwork> network;
};
