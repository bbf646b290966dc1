/*
 * Carries IPv4 packets between a TUN interface in a private network namespace and two streams of
 * the USB link. Opening the stream to the host creates the interface, and closing it drops the
 * interface but not the namespace. Outgoing packets are read when the notifier fires and pushed in
 * batches, with the notifier switched off while the stream has a backlog. Incoming records are
 * checked and written to the interface one by one.
 */
#include "network.h"

#include "netns/network_namespace.h"
#include "stick.h"
#include "system.h"
#include "wire.h"

#include <QSocketNotifier>

#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace {

constexpr qsizetype kBatchBytes = 128 * 1024;
constexpr qsizetype kLargestPacket = 65535;

// Before main(), as it works only while the process has one thread.
[[maybe_unused]] const bool kMayHaveNamespaces = NetworkNamespace::gainPrivilege();

const RegisterProtocol<Network> registration;

} // namespace

// The order of the members matters: the notifier is built from the open descriptor and destroyed
// before it.
struct Network::Interface {
    platform::FileDescriptor tun;
    QSocketNotifier notifier{tun.get(), QSocketNotifier::Read};
};

Network::Network(Stick& stick)
    : m_stick(stick)
    , m_toHost(stick.channel().stream(code::NetworkToHost))
{
    connect(&m_toHost, &Stream::opened, this, &Network::connectInterface);
    connect(&m_toHost, &Stream::closed, this, [this] { m_interface.reset(); });
    connect(&m_toHost, &Stream::drained, this, [this] {
        if (m_interface)
            m_interface->notifier.setEnabled(true);
    });
    stick.channel().listen(code::NetworkFromHost, std::bind_front(&Network::receivePackets, this));
    stick.onControl("network", [this](const QJsonObject&) {
        return QJsonObject{{"up", m_interface != nullptr},
                           {"failure", m_failure},
                           {"mtu", m_stick.protocol<System>().network().mtu}};
    });
}

// Defined here because the unique pointers need the complete types to delete them.
Network::~Network() = default;

int Network::socket(int type)
{
    return kernel().socket(type).release();
}

int Network::listen(quint16 port)
{
    platform::FileDescriptor listener = kernel().socket(SOCK_STREAM);
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The address stays zero, which means any address inside the namespace.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0
        || ::listen(listener.get(), SOMAXCONN) < 0)
        throw std::system_error(errno, std::generic_category(), "listen inside the stick");
    return listener.release();
}

NetworkNamespace& Network::kernel()
{
    // If the constructor throws, the pointer stays null and the next call tries again.
    if (!m_kernel)
        m_kernel = std::make_unique<NetworkNamespace>();
    return *m_kernel;
}

// A system error ends up in m_failure for the "network" control to report, and does not reach the
// stream's signal.
void Network::connectInterface()
try {
    const System::Network settings = m_stick.protocol<System>().network();
    m_interface.reset(new Interface{
        kernel().addTunInterface(htonl(settings.address), htonl(settings.netmask), settings.mtu)});
    connect(&m_interface->notifier, &QSocketNotifier::activated, this, &Network::sendPackets);
    m_failure.clear();
} catch (const std::system_error& error) {
    m_failure = QString("cannot ") + error.what();
}

void Network::sendPackets()
{
    QByteArray records;
    std::array<char, kLargestPacket> packet;
    // The limit is checked before each packet, so a batch can pass it by one record: at most
    // 131071 + 4 + 65535 = 196610 bytes.
    while (records.size() < kBatchBytes) {
        const ssize_t size = ::read(m_interface->tun.get(), packet.data(), packet.size());
        if (size <= 0)
            break;
        // The upper half of the first byte is the IP version: 0x45 gives 4 and passes, 0x60 gives
        // 6 and is dropped.
        if (packet[0] >> 4 == 4) // the link carries IPv4 only
            records.append(wire::le(quint32(size))).append(packet.data(), size);
    }
    if (!records.isEmpty())
        m_toHost.push(records);
    // While the line is behind, packets wait in the kernel, where its senders notice.
    if (m_toHost.queuedBytes() > 0)
        m_interface->notifier.setEnabled(false);
}

void Network::receivePackets(const QByteArray& records)
{
    for (wire::Reader reader(records); !reader.atEnd();) {
        const QByteArray packet = reader.sized();
        if (packet.size() > m_stick.protocol<System>().network().mtu)
            throw std::length_error("a packet is larger than the MTU");
        // Without an interface the packet is dropped, though its size has been checked. Of the
        // write errors only EINVAL counts as the host's mistake; after others the packet is simply
        // lost, as on a real network.
        if (m_interface && ::write(m_interface->tun.get(), packet.data(), packet.size()) < 0
            && errno == EINVAL)
            throw std::runtime_error("not an IP packet");
    }
}
