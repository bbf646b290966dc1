// Each step is what a device's network stream brings in a session: a response of packet records, one
// packet whose lengths and checksums the target may mend, or what the host does to its forwards. They go
// through the network handler into the real stack, whose process runs in a network namespace of its own with
// only a loopback interface, a server at one address and a name server at none: nothing it opens reaches past
// the namespace.

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "device/link/stream_handlers.h"
#include "device/link/usb_cmd_router.h"
#include "device/link/usb_command.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_census.h"
#include "netns/network_namespace.h"
#include "netstack/internet_checksum.h"
#include "vnet/slirp_handle.h"
#include "vnet/slirp_manager.h"
#include "vnet/socket.h"
#include "vnet/virtual_network.h"

#include <QThread>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The addresses of a session whose device cannot be told a subnet.
constexpr char kNetwork[] = "10.0.0.0";
constexpr char kDevice[] = "10.0.0.2";
constexpr char kNetmask[] = "255.0.0.0";
constexpr char kGateway[] = "10.0.0.1";
/// Listens in the namespace, so that the device's connections there are taken.
constexpr char kServer[] = "192.0.2.10";
constexpr int kServerPort = 80;
constexpr int kMtu = 8192;
constexpr size_t kMaxSteps = 32;
constexpr size_t kMaxForwards = 4;

enum class Act : uint8_t { Records, Packet, AddForward, Connect, RemoveForward, Count };

// What a Packet step mends before it sends.
enum Mend : uint8_t { TotalLength = 1, HeaderChecksum = 2, PayloadChecksum = 4, All = 7 };

constexpr uint8_t kIcmp = 1;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;

/// Lets a handler be given a response without a stick to send the request to.
struct StreamDelivery : StreamCmdHandler {
    using StreamCmdHandler::deliver;
};

/// Mends what no fuzzer would guess, so that the packet gets past the stack's first checks.
void mend(bytes& packet, uint8_t what)
{
    constexpr size_t kMinHeader = 20;
    if (packet.size() < kMinHeader)
        return;
    const size_t headerSize = std::clamp<size_t>((packet[0] & 0x0F) * 4u, kMinHeader, packet.size());
    if (what & TotalLength)
        qToBigEndian(quint16(std::min<size_t>(packet.size(), 0xFFFF)), &packet[2]);
    if (what & PayloadChecksum) {
        const std::span<uint8_t> payload = std::span(packet).subspan(headerSize);
        const auto at
            = [&](size_t offset) { return offset + 2 <= payload.size() ? &payload[offset] : nullptr; };
        quint8* const field = packet[9] == kTcp    ? at(16)
                              : packet[9] == kUdp  ? at(6)
                              : packet[9] == kIcmp ? at(2)
                                                   : nullptr;
        if (field) {
            qToBigEndian(quint16(0), field);
            quint32 pseudo = 0;
            if (packet[9] != kIcmp) {
                for (size_t i = 12; i < 20; i += 2)
                    pseudo += qFromBigEndian<quint16>(&packet[i]);
                pseudo += packet[9] + quint32(payload.size());
            }
            qToBigEndian(internetChecksum(payload, pseudo), field);
        }
    }
    if (what & HeaderChecksum) {
        qToBigEndian(quint16(0), &packet[10]);
        qToBigEndian(internetChecksum(std::span(packet).first(headerSize)), &packet[10]);
    }
}

/// The namespace, made once: a process may have a thread of its own only before it makes threads.
/// Nothing when namespaces cannot be had, and then the stack must not run.
const NetworkNamespace* confinement()
{
    static const std::unique_ptr<NetworkNamespace> network = []() -> std::unique_ptr<NetworkNamespace> {
        try {
            if (!NetworkNamespace::gainPrivilege())
                throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
            auto made = std::make_unique<NetworkNamespace>();
            made->addLocalAddress(ip(kServer));
            return made;
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "network_packets needs a network namespace: %s\n", error.what());
            return nullptr;
        }
    }();
    return network.get();
}

/// The thread of the stacks, started inside the namespace, so that every socket of theirs is made there.
QThread* stackThread(const NetworkNamespace& network)
{
    static QThread* const thread = [&] {
        auto* started = new QThread;
        started->setObjectName("net");
        network.run([started] { started->start(); });
        return started;
    }();
    return thread;
}

class Session {
public:
    explicit Session(const NetworkNamespace& network)
        : m_network(network)
        , m_server(Socket::tcp(network))
    {
        check(m_server.listen(kServer, kServerPort), "the server listens");
        auto stack
            = std::make_unique<SlirpManager>(ip(kNetwork), ip(kDevice), ip(kNetmask), ip(kGateway), kMtu);
        m_stack = stack.get();
        QObject::connect(&m_handler, &NetworkCmdHandler::signalNetFrameReady, m_stack,
                         &SlirpManager::inputPacket);
        QObject::connect(
            m_stack, &SlirpManager::signalSendPacket, m_stack,
            [](const QSharedPointer<bytes>& packet) {
                check(!packet->empty() && packet->front() >> 4 == 4, "only IPv4 reaches the device");
                check(packet->size() <= size_t(kMtu), "what reaches the device fits its link");
            },
            Qt::DirectConnection);
        m_virtualNetwork.emplace(std::move(stack), m_handle, stackThread(network));
    }

    void take(const FuzzStep& step)
    {
        switch (Act(step.kind % uint8_t(Act::Count))) {
        case Act::Records:
            deliver(bytes(step.data.begin(), step.data.end()));
            break;
        case Act::Packet: {
            bytes packet(step.data.begin(), step.data.end());
            mend(packet, step.variant);
            deliver(UsbCommand::sizedRecord(packet));
            break;
        }
        case Act::AddForward:
            if (m_forwards.size() < kMaxForwards) {
                const int port
                    = m_handle->addHostForwardAnyPortBlocking(guestPort(step), SlirpHandle::kLoopback);
                if (port > 0)
                    m_forwards.push_back(port);
            }
            break;
        case Act::Connect:
            if (!m_forwards.empty() && m_clients.size() < kMaxForwards * 2) {
                Socket client = Socket::tcp(m_network);
                if (client.connect("127.0.0.1", m_forwards[step.variant % m_forwards.size()])) {
                    client.send(toByteArray(step.data));
                    m_clients.push_back(std::move(client));
                }
            }
            break;
        case Act::RemoveForward:
            if (!m_forwards.empty()) {
                const size_t which = step.variant % m_forwards.size();
                check(m_handle->removeHostForwardBlocking(SlirpHandle::kLoopback, m_forwards[which]) == 0,
                      "a forward made can be removed");
                m_forwards.erase(m_forwards.begin() + qsizetype(which));
            }
            break;
        case Act::Count:
            break;
        }
        settle();
    }

private:
    static int guestPort(const FuzzStep& step)
    {
        return step.data.size() >= 2 ? qFromBigEndian<quint16>(step.data.data()) : step.variant;
    }

    void deliver(const bytes& payload)
    {
        const auto response = QSharedPointer<bytes>::create(
            ByteWriter().u32(0).u32(0).u32(uint32_t(payload.size())).append(payload).take());
        const auto deliverTo = &StreamDelivery::deliver;
        (m_handler.*deliverTo)(response);
    }

    /// Waits for what was sent to be handed to the stack's process, and for what it answered at once.
    void settle()
    {
        for (int pass = 0; pass < 2; ++pass)
            QMetaObject::invokeMethod(
                m_stack, [] {}, Qt::BlockingQueuedConnection);
    }

    const NetworkNamespace& m_network;
    Socket m_server;
    const QSharedPointer<UsbCmdRouter> m_router = QSharedPointer<UsbCmdRouter>::create();
    NetworkCmdHandler m_handler{nullptr, m_router};
    const QSharedPointer<SlirpHandle> m_handle = QSharedPointer<SlirpHandle>::create();
    SlirpManager* m_stack = nullptr;
    std::optional<VirtualNetwork> m_virtualNetwork;
    std::vector<int> m_forwards;
    std::vector<Socket> m_clients;
};

void run(ByteView input)
{
    const NetworkNamespace* const network = confinement();
    if (!network)
        return;
    stackThread(*network);
    SessionCensus census;
    {
        Session session(*network);
        for (const FuzzStep& step : FuzzStep::split(input, kMaxSteps)) {
            session.take(step);
            census.checkMemory();
        }
    }
    census.checkNothingOutlives();
}

/// An IPv4 packet from the device to `destination`, with its checksums right.
bytes packet(uint8_t protocol, const char* destination, const bytes& payload)
{
    const quint32 to = ip(destination);
    const quint32 from = ip(kDevice);
    bytes made = ByteWriter()
                     .u8(0x45)
                     .u8(0)
                     .u16(0)
                     .u16(0)
                     .u16(0)
                     .u8(64)
                     .u8(protocol)
                     .u16(0)
                     .append(ByteView(reinterpret_cast<const uint8_t*>(&from), sizeof from))
                     .append(ByteView(reinterpret_cast<const uint8_t*>(&to), sizeof to))
                     .append(payload)
                     .take();
    mend(made, All);
    return made;
}

QByteArray step(Act act, uint8_t variant, const bytes& data)
{
    return FuzzStep{.kind = uint8_t(act), .variant = variant, .data = data}.encoded();
}

/// The fragment of `whole` that carries its payload from `from` to `to`, a multiple of eight unless it is the
/// last, with its length and header checksum right.
bytes fragmentOf(const bytes& whole, size_t from, size_t to)
{
    constexpr size_t kHeaderSize = 20;
    constexpr quint16 kMoreFragments = 0x2000;
    const size_t payloadSize = whole.size() - kHeaderSize;
    bytes fragment(whole.begin(), whole.begin() + kHeaderSize);
    fragment.insert(fragment.end(), whole.begin() + qsizetype(kHeaderSize + from),
                    whole.begin() + qsizetype(kHeaderSize + to));
    qToBigEndian(quint16((to < payloadSize ? kMoreFragments : 0) | from / 8), &fragment[6]);
    mend(fragment, TotalLength | HeaderChecksum);
    return fragment;
}

/// Big-endian fields, as on the wire.
bytes be16(std::initializer_list<quint16> fields)
{
    bytes out;
    for (const quint16 field : fields) {
        out.push_back(uint8_t(field >> 8));
        out.push_back(uint8_t(field));
    }
    return out;
}

QByteArrayList seeds()
{
    constexpr quint16 kSyn = 0x5002; // a header of five words, and SYN
    constexpr quint16 kWindow = 0xFFFF;
    const bytes syn = be16({40000, kServerPort, 0, 1, 0, 0, kSyn, kWindow, 0, 0});
    // A query for the address of "host", which the stack answers itself.
    bytes query = be16({0x1234, 0x0100, 1, 0, 0, 0});
    for (const uint8_t byte : std::to_array<uint8_t>({4, 'h', 'o', 's', 't', 0, 0, 1, 0, 1}))
        query.push_back(byte);
    bytes dns = be16({40001, 53, quint16(8 + query.size()), 0});
    dns.insert(dns.end(), query.begin(), query.end());
    const bytes echo = be16({0x0800, 0, 0x4242, 1, 0x6869});
    const bytes guestPort = be16({8080});
    const bytes fragmented = packet(kUdp, kGateway, dns);
    constexpr uint8_t kKeepsFragmentsSound = TotalLength | HeaderChecksum;

    return {step(Act::Packet, 0, packet(kTcp, kServer, syn)),
            step(Act::Packet, 0, packet(kUdp, kGateway, dns)),
            step(Act::Packet, 0, packet(kIcmp, kServer, echo)),
            step(Act::Packet, kKeepsFragmentsSound, fragmentOf(fragmented, 16, fragmented.size() - 20))
                + step(Act::Packet, kKeepsFragmentsSound, fragmentOf(fragmented, 0, 16)),
            step(Act::Records, 0, UsbCommand::sizedRecord(packet(kIcmp, kGateway, echo))),
            step(Act::AddForward, 0, guestPort) + step(Act::Connect, 0, bytes{'G', 'E', 'T', '\n'})
                + step(Act::RemoveForward, 0, {})};
}

} // namespace

const FuzzTarget kNetworkPackets{"network_packets", run, seeds};
