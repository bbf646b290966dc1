#include "netstack/user_stack.h"

#include "netstack/ethernet.h"
#include "netstack/tcp_segments.h"
#include "platform/posix/listening_socket.h"
#include "platform/posix/readiness_set.h"
#include "platform/posix/stream_socket.h"

#include <libslirp.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

using platform::Readiness;

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kLongestWaitMs = 20000;
constexpr int kHighestPort = 65535;
constexpr int kTcp = 0;
constexpr uint16_t kNameService = 53;
constexpr uint8_t kIcmpEchoRequest = 8;

// How long libslirp keeps a UDP socket after its last packet, and after an answer from a name server.
constexpr auto kUdpLifetime = 240s;
constexpr auto kNameAnswerLifetime = 10s;

static_assert(Readiness::Readable == SLIRP_POLL_IN && Readiness::Writable == SLIRP_POLL_OUT
              && Readiness::Urgent == SLIRP_POLL_PRI && Readiness::Failed == SLIRP_POLL_ERR
              && Readiness::HungUp == SLIRP_POLL_HUP);

uint32_t swapOctets(uint32_t address)
{
    return (address >> 24) | ((address >> 8) & 0xFF00) | ((address << 8) & 0xFF0000) | (address << 24);
}

/// Between network and host byte order, either way.
uint32_t hostOrder(uint32_t address)
{
    return std::endian::native == std::endian::big ? address : swapOctets(address);
}

bool isPort(int port)
{
    return port >= 1 && port <= kHighestPort;
}

/// An address of the subnet that is neither the device's nor the gateway's. It hides a real host
/// of that address from the device, so it keeps clear of .254, a favourite of routers.
uint32_t spareAddress(uint32_t network, uint32_t netmask, uint32_t guestAddress)
{
    constexpr uint32_t kBelowBroadcast = 6;
    const uint32_t candidate = hostOrder(network | ~netmask) - kBelowBroadcast;
    return hostOrder(candidate == hostOrder(guestAddress) ? candidate - 1 : candidate);
}

SlirpConfig stackConfig(const UserStack::Addresses& addresses, int mtu)
{
    SlirpConfig config{};
    config.version = 4;
    config.in_enabled = true;
    config.vnetwork.s_addr = addresses.network;
    config.vnetmask.s_addr = addresses.netmask;
    // With its name server at its own address the stack answers from the real resolver's address,
    // which a connected socket ignores. So the gateway is only the name server.
    config.vnameserver.s_addr = addresses.host;
    config.vhost.s_addr = spareAddress(addresses.network, addresses.netmask, addresses.guest);
    config.vhostname = "host";
    config.tftp_path = nullptr; // any root, even an empty one, would serve host files to the device
    config.if_mtu = static_cast<size_t>(mtu);
    config.if_mru = static_cast<size_t>(mtu);
    config.disable_host_loopback = true;
    config.disable_dhcp = true;
    return config;
}

/// False for a stream socket that has more to write while its peer's end of stream waits: libslirp would
/// take the end for leave to close, and drop what it has yet to write.
bool mayReportEndOfStream(int descriptor, uint32_t interest)
{
    return !(interest & Readiness::Readable) || !(interest & Readiness::Writable)
           || !platform::endOfStreamWaits(descriptor);
}

} // namespace

/// What the stack calls; `opaque` is always the stack.
struct UserStack::Callbacks {
    static UserStack& self(void* opaque) { return *static_cast<UserStack*>(opaque); }

    static ssize_t sendPacket(const void* frame, size_t size, void* opaque)
    {
        if (const auto packet = ipv4PacketOf({static_cast<const uint8_t*>(frame), size})) {
            self(opaque).noteToDevice(*packet);
            self(opaque).m_toDevice(*packet);
        }
        return static_cast<ssize_t>(size);
    }

    static void guestError(const char* text, void* opaque)
    {
        self(opaque).m_log(true, std::string("Slirp Error: ") + text);
    }

    static int64_t clockGetNs(void* opaque) { return self(opaque).nowNs(); }

    static void registerPollFd(int descriptor, void* opaque) { self(opaque).opened(descriptor); }
    static void unregisterPollFd(int descriptor, void* opaque) { self(opaque).closed(descriptor); }
    static void notify(void*) {} // the owner's loop describes the sockets anew after every call

    static int addPoll(int descriptor, int events, void* opaque)
    {
        return self(opaque).watch(descriptor, events);
    }
    static int getRevents(int index, void* opaque) { return self(opaque).readiness(index); }

    /// The stack keeps the pointer. It asks for timers only for IPv6, which is off.
    static const SlirpCb* table()
    {
        static const SlirpCb callbacks = [] {
            SlirpCb table{};
            table.send_packet = sendPacket;
            table.guest_error = guestError;
            table.clock_get_ns = clockGetNs;
            table.register_poll_fd = registerPollFd;
            table.unregister_poll_fd = unregisterPollFd;
            table.notify = notify;
            return table;
        }();
        return &callbacks;
    }
};

void UserStack::StackDeleter::operator()(Slirp* stack) const
{
    slirp_cleanup(stack);
}

UserStack::UserStack(const Addresses& addresses, int mtu, platform::ReadinessSet& readiness,
                     PacketSink toDevice, LogSink log)
    : m_guestAddress(addresses.guest)
    , m_readiness(readiness)
    , m_toDevice(std::move(toDevice))
    , m_log(std::move(log))
{
    const SlirpConfig config = stackConfig(addresses, mtu);
    m_stack.reset(slirp_new(&config, Callbacks::table(), this));
    if (!m_stack)
        throw std::runtime_error("cannot create the network stack");
    // The device never answers ARP, so the stack has to know its link address from the start.
    const PacketBytes announcement = gratuitousArp(addresses.guest);
    slirp_input(m_stack.get(), announcement.data(), static_cast<int>(announcement.size()));
    // Only a pass sets the stack's clock. A socket opened before the first would expire at once.
    slirp_pollfds_poll(m_stack.get(), 1, Callbacks::getRevents, this);
}

UserStack::~UserStack()
{
    for (const int descriptor : m_watched)
        m_readiness.forget(descriptor);
}

void UserStack::input(PacketView packet)
{
    if (!mayLeaveTheDevice(packet))
        return;
    const auto whole = m_fragments.take(packet, Reassembler::Clock::now());
    if (!whole)
        return;
    wrapInEthernet(*whole, m_frame);
    inputWhole(std::span(m_frame).subspan(m_frame.size() - whole->size()));
}

void UserStack::inputWhole(std::span<uint8_t> packet)
{
    const auto header = readIpv4Header(packet);
    if (!header)
        return;
    clearUrgentData(packet, *header);
    if (opensSocket(packet, *header) && !makeRoom()) {
        refuse(packet, *header);
        return;
    }
    noteFromDevice(*header);
    m_opening = {};
    if (header->protocol == kProtocolUdp)
        m_opening = {Opened::Kind::Udp, {header->source, header->sourcePort}, {}};
    else if (header->protocol == kProtocolTcp)
        m_opening = {Opened::Kind::Tcp,
                     {},
                     {header->source, header->sourcePort, header->destination, header->destinationPort}};
    slirp_input(m_stack.get(), m_frame.data(), static_cast<int>(m_frame.size()));
    m_opening = {};
}

bool UserStack::opensSocket(PacketView packet, const Ipv4Header& header) const
{
    switch (header.protocol) {
    case kProtocolUdp:
        return !m_udpFlows.contains({header.source, header.sourcePort});
    case kProtocolTcp:
        return opensConnection(packet, header)
               && !m_tcpFlows.contains(
                   {header.source, header.sourcePort, header.destination, header.destinationPort});
    case kProtocolIcmp:
        return header.totalSize > header.headerSize && packet[header.headerSize] == kIcmpEchoRequest;
    default:
        return false;
    }
}

/// libslirp has no call that closes one flow. It gives up a UDP flow once its clock has passed the flow's
/// expiry, in the pass after; so for one pass without any socket's work, its clock runs to the expiry of
/// the flow that would go first. Every flow that would have gone by then goes with it. The clock's jumps
/// cost each TCP connection two ticks of its slow timer, which only brings a retransmission forward.
bool UserStack::makeRoom()
{
    if (sockets() < kMaxSockets)
        return true;
    const Clock::time_point now = Clock::now();
    const auto idlest
        = std::ranges::min_element(m_udpFlows, {}, [](const auto& flow) { return flow.second; });
    if (idlest == m_udpFlows.end())
        return false;
    m_clockLead = std::max(Clock::duration{}, idlest->second - now + 1ms);
    uint32_t timeoutMs = kLongestWaitMs;
    slirp_pollfds_poll(m_stack.get(), 1, Callbacks::getRevents, this);
    slirp_pollfds_fill(m_stack.get(), &timeoutMs, Callbacks::addPoll, this);
    // Back to the time, before the flow that waits for room is made with a lifetime from the future.
    m_clockLead = {};
    slirp_pollfds_poll(m_stack.get(), 1, Callbacks::getRevents, this);
    return sockets() < kMaxSockets;
}

void UserStack::refuse(PacketView packet, const Ipv4Header& header)
{
    if (!std::exchange(m_atBound, true))
        m_log(true, "The device holds " + std::to_string(kMaxSockets)
                        + " sockets, as many as it may: its new connections are refused");
    if (const auto refusal = refusalOf(packet, header))
        m_toDevice(*refusal);
}

void UserStack::noteFromDevice(const Ipv4Header& header)
{
    if (header.protocol != kProtocolUdp)
        return;
    const auto flow = m_udpFlows.find({header.source, header.sourcePort});
    if (flow == m_udpFlows.end())
        return;
    flow->second = std::max(flow->second, Clock::now() + kUdpLifetime);
}

void UserStack::noteToDevice(PacketView packet)
{
    const auto header = readIpv4Header(packet);
    if (!header || header->protocol != kProtocolUdp)
        return;
    const auto flow = m_udpFlows.find({header->destination, header->destinationPort});
    if (flow == m_udpFlows.end())
        return;
    flow->second = Clock::now() + (header->sourcePort == kNameService ? kNameAnswerLifetime : kUdpLifetime);
}

int UserStack::addHostForward(uint32_t hostAddress, int hostPort, int guestPort)
{
    if (!isPort(guestPort) || (hostPort != 0 && !isPort(hostPort)))
        return kForwardFailed;
    const std::vector<int> known = listedDescriptors();
    if (slirp_add_hostfwd(m_stack.get(), kTcp, {hostAddress}, hostPort, {m_guestAddress}, guestPort) != 0)
        return kForwardFailed;
    // The stack tells neither the descriptor nor the port of a new forward, and listens on it with
    // a backlog of one, on which the parallel requests of a web page hang.
    for (const int descriptor : listedDescriptors()) {
        if (std::ranges::binary_search(known, descriptor))
            continue;
        if (const auto port = platform::listeningPort(descriptor)) {
            platform::maximizeBacklog(descriptor);
            m_descriptors.erase(descriptor);
            m_listeners.push_back(descriptor);
            return int(*port);
        }
    }
    return kForwardFailed;
}

int UserStack::removeHostForward(uint32_t hostAddress, int hostPort)
{
    if (!isPort(hostPort))
        return kForwardFailed;
    const int result = slirp_remove_hostfwd(m_stack.get(), kTcp, {hostAddress}, hostPort);
    // The stack closed the listener without a word; its number may soon serve another socket.
    const std::vector<int> listed = listedDescriptors();
    std::erase_if(m_listeners, [&](int listener) { return !std::ranges::binary_search(listed, listener); });
    return result;
}

std::vector<int> UserStack::listedDescriptors()
{
    prepare();
    return m_watched;
}

int UserStack::prepare()
{
    noteBound();
    uint32_t timeoutMs = kLongestWaitMs;
    std::vector<int> before = std::exchange(m_watched, {});
    slirp_pollfds_fill(m_stack.get(), &timeoutMs, Callbacks::addPoll, this);
    // A socket that the stack no longer lists has nothing to wait for.
    for (std::vector<int>* descriptors : {&before, &m_watched}) {
        std::ranges::sort(*descriptors);
        descriptors->erase(std::ranges::unique(*descriptors).begin(), descriptors->end());
    }
    std::vector<int> unlisted;
    std::ranges::set_difference(before, m_watched, std::back_inserter(unlisted));
    for (const int descriptor : unlisted)
        m_readiness.forget(descriptor);
    return int(timeoutMs);
}

void UserStack::serve()
{
    slirp_pollfds_poll(m_stack.get(), 0, Callbacks::getRevents, this);
}

void UserStack::noteBound()
{
    if (m_atBound && sockets() < kMaxSockets) {
        m_atBound = false;
        m_log(false, "The device holds fewer sockets than its bound again");
    }
}

void UserStack::opened(int descriptor)
{
    m_descriptors[descriptor] = m_opening;
    switch (m_opening.kind) {
    case Opened::Kind::Udp:
        m_udpFlows[m_opening.udp] = Clock::now() + kUdpLifetime;
        break;
    case Opened::Kind::Tcp:
        m_tcpFlows[m_opening.tcp] = descriptor;
        break;
    case Opened::Kind::Other:
        break;
    }
}

void UserStack::closed(int descriptor)
{
    m_readiness.forget(descriptor);
    const auto known = m_descriptors.find(descriptor);
    if (known == m_descriptors.end())
        return;
    if (known->second.kind == Opened::Kind::Udp)
        m_udpFlows.erase(known->second.udp);
    else if (known->second.kind == Opened::Kind::Tcp)
        m_tcpFlows.erase(known->second.tcp);
    std::erase(m_listeners, descriptor);
    m_descriptors.erase(known);
}

int UserStack::watch(int descriptor, int events)
{
    uint32_t interest = uint32_t(events);
    // At the bound a forward's new connections wait in its backlog, where the stack would accept them.
    if (sockets() >= kMaxSockets && std::ranges::find(m_listeners, descriptor) != m_listeners.end())
        interest &= ~uint32_t(Readiness::Readable);
    if (!mayReportEndOfStream(descriptor, interest))
        interest &= ~uint32_t(Readiness::Readable);
    m_readiness.watch(descriptor, interest);
    m_watched.push_back(descriptor);
    return descriptor;
}

int UserStack::readiness(int descriptor) const
{
    uint32_t ready = m_readiness.readiness(descriptor);
    if ((ready & Readiness::Readable) && !mayReportEndOfStream(descriptor, m_readiness.interest(descriptor)))
        ready &= ~uint32_t(Readiness::Readable);
    return int(ready);
}

int64_t UserStack::nowNs() const
{
    return std::chrono::nanoseconds((Clock::now() + m_clockLead).time_since_epoch()).count();
}
