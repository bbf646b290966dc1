#include "vnet/slirp_manager.h"

#include "platform/net/broken_connections.h"
#include "platform/net/listening_socket.h"
#include "platform/net/poll_set.h"
#include "platform/open_file_limit.h"
#include "vnet/ethernet.h"

#include <QDebug>
#include <QTimer>
#include <QtEndian>

#include <libslirp.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

using platform::PollEvent;
using platform::PollEvents;

namespace {

constexpr uint32_t kLongestWaitMs = 20000;
constexpr uint32_t kDescriptorRetryMs = 250; // while out of descriptors, how often to look again
constexpr int kHighestPort = 65535;
constexpr int kTcp = 0;

static_assert(int(PollEvent::Readable) == SLIRP_POLL_IN && int(PollEvent::Writable) == SLIRP_POLL_OUT
              && int(PollEvent::Urgent) == SLIRP_POLL_PRI && int(PollEvent::Error) == SLIRP_POLL_ERR
              && int(PollEvent::HungUp) == SLIRP_POLL_HUP);

bool isPort(int port)
{
    return port >= 1 && port <= kHighestPort;
}

/// An address of the subnet that is neither the device's nor the gateway's. It hides a real host
/// of that address from the device, so it keeps clear of .254, a favourite of routers.
quint32 spareAddress(quint32 network, quint32 netmask, quint32 guestAddress)
{
    constexpr quint32 kBelowBroadcast = 6;
    const quint32 candidate = qFromBigEndian(network | ~netmask) - kBelowBroadcast;
    return qToBigEndian(candidate == qFromBigEndian(guestAddress) ? candidate - 1 : candidate);
}

SlirpConfig stackConfig(quint32 network, quint32 guestAddress, quint32 netmask, quint32 gateway, int mtu)
{
    SlirpConfig config{};
    config.version = 4;
    config.in_enabled = true;
    config.vnetwork.s_addr = network;
    config.vnetmask.s_addr = netmask;
    // With its name server at its own address the stack answers from the real resolver's address,
    // which a connected socket ignores. So the gateway is only the name server.
    config.vnameserver.s_addr = gateway;
    config.vhost.s_addr = spareAddress(network, netmask, guestAddress);
    config.vhostname = "host";
    config.tftp_path = nullptr; // any root, even an empty one, would serve host files to the device
    config.if_mtu = static_cast<size_t>(mtu);
    config.if_mru = static_cast<size_t>(mtu);
    config.disable_host_loopback = true;
    config.disable_dhcp = true;
    return config;
}

} // namespace

/// What the stack calls; `opaque` is always the manager.
struct SlirpManager::Callbacks {
    static SlirpManager& manager(void* opaque) { return *static_cast<SlirpManager*>(opaque); }

    static ssize_t sendPacket(const void* frame, size_t size, void* opaque)
    {
        const auto packet = ipv4PacketOf({static_cast<const uint8_t*>(frame), size});
        if (!packet)
            return static_cast<ssize_t>(size);
        // The stack tells the device that a destination is unreachable also when it has no socket for it.
        if (isUnreachableNotice(*packet))
            manager(opaque).updateDescriptorShortage();
        manager(opaque).m_sentInPass = true;
        emit manager(opaque).signalSendPacket(QSharedPointer<bytes>::create(packet->begin(), packet->end()));
        return static_cast<ssize_t>(size);
    }

    static void guestError(const char* text, void*) { qWarning() << "Slirp Error:" << text; }

    static int64_t clockGetNs(void*)
    {
        return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    static void registerPollFd(int, void* opaque) { manager(opaque).schedulePollPass(); }
    static void unregisterPollFd(int descriptor, void* opaque)
    {
        SlirpManager& self = manager(opaque);
        self.m_pollSet->forget(descriptor);
        std::erase(self.m_listeners, descriptor);
    }
    static void notify(void* opaque) { manager(opaque).schedulePollPass(); }

    static int addPoll(int descriptor, int events, void* opaque)
    {
        return manager(opaque).watchSocket(descriptor, events);
    }

    static int getRevents(int index, void* opaque)
    {
        return manager(opaque).m_pollSet->readiness(index).toInt();
    }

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

void SlirpManager::StackDeleter::operator()(Slirp* stack) const
{
    slirp_cleanup(stack);
}

SlirpManager::SlirpManager(quint32 network, quint32 guestAddress, quint32 netmask, quint32 hostAddress,
                           int mtu, QObject* parent)
    : QObject(parent)
    , m_guestAddress(guestAddress)
    , m_pollSet(new platform::PollSet(this))
    , m_timer(new QTimer(this))
{
    platform::surviveBrokenConnections();
    const SlirpConfig config = stackConfig(network, guestAddress, netmask, hostAddress, mtu);
    m_stack.reset(slirp_new(&config, Callbacks::table(), this));
    if (!m_stack)
        throw std::runtime_error("cannot create the network stack");

    // The device never answers ARP, so the stack has to know its link address from the start.
    inputFrame(gratuitousArp(guestAddress));
    endPass();

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SlirpManager::schedulePollPass);
    connect(m_pollSet, &platform::PollSet::ready, this, &SlirpManager::schedulePollPass);
    // Only a pass sets the stack's clock. A socket opened before the first would expire at once.
    schedulePollPass();
}

SlirpManager::~SlirpManager()
{
    qInfo() << "Slirp Delete";
    m_pollSet->clear();
    m_pollSet->watch();
    m_stack.reset();
}

void SlirpManager::inputPacket(QSharedPointer<bytes> msg, int offset, int len)
{
    const auto packet
        = std::span(std::as_const(*msg)).subspan(static_cast<size_t>(offset), static_cast<size_t>(len));
    if (!mayLeaveTheDevice(packet))
        return;
    const auto whole = m_fragments.take(packet, Reassembler::Clock::now());
    if (!whole)
        return;
    wrapInEthernet(*whole, m_inputFrame);
    inputFrame(m_inputFrame);
    endPass(); // an acknowledgement need not wait for the device's next packets
    // A packet changes what its socket waits for, and the stack does not say so.
    schedulePollPass();
}

int SlirpManager::addHostForward(int guestPort, quint32 hostAddress, int hostPort)
{
    if (!isPort(guestPort) || (hostPort != 0 && !isPort(hostPort)))
        return kForwardFailed;

    updatePollFds();
    const std::vector<int> knownDescriptors = m_pollSet->descriptors();
    const bool added
        = slirp_add_hostfwd(m_stack.get(), kTcp, {hostAddress}, hostPort, {m_guestAddress}, guestPort) == 0;
    endPass();
    return added ? adoptNewListener(knownDescriptors) : kForwardFailed;
}

int SlirpManager::removeHostForward(quint32 hostAddress, int hostPort)
{
    if (!isPort(hostPort))
        return kForwardFailed;
    const int result = slirp_remove_hostfwd(m_stack.get(), kTcp, {hostAddress}, hostPort);
    endPass();
    updatePollFds();
    return result;
}

void SlirpManager::inputFrame(const bytes& frame)
{
    slirp_input(m_stack.get(), frame.data(), static_cast<int>(frame.size()));
}

/// One pass serves all the packets and sockets that became ready before it runs.
void SlirpManager::schedulePollPass()
{
    if (!std::exchange(m_passScheduled, true))
        QMetaObject::invokeMethod(this, &SlirpManager::runPollPass, Qt::QueuedConnection);
}

void SlirpManager::runPollPass()
{
    m_passScheduled = false;
    m_fragments.expire(Reassembler::Clock::now());
    updatePollFds(); // the packets since the last pass may have left data to write
    bool sampled = m_pollSet->sample();
    if (sampled && (m_outOfDescriptors || isConnectionWaiting()) && updateDescriptorShortage()) {
        updatePollFds(); // with the forwards held back, or let go again
        sampled = m_pollSet->sample();
    }
    slirp_pollfds_poll(m_stack.get(), !sampled, Callbacks::getRevents, this);
    endPass();
    updatePollFds();
}

void SlirpManager::endPass()
{
    if (std::exchange(m_sentInPass, false))
        emit signalPassSent();
}

void SlirpManager::updatePollFds()
{
    uint32_t timeoutMs = kLongestWaitMs;
    m_pollSet->clear();
    m_listenerIndices.clear();
    slirp_pollfds_fill(m_stack.get(), &timeoutMs, Callbacks::addPoll, this);
    m_pollSet->watch();
    if (m_outOfDescriptors)
        timeoutMs = std::min(timeoutMs, kDescriptorRetryMs);
    m_timer->start(std::chrono::milliseconds(timeoutMs));
}

int SlirpManager::watchSocket(int descriptor, int slirpEvents)
{
    PollEvents interest = PollEvents::fromInt(slirpEvents);
    const bool listens = std::ranges::find(m_listeners, descriptor) != m_listeners.end();
    // The stack would try to accept a waiting connection in every pass, fail, and so never rest.
    if (listens && m_outOfDescriptors)
        interest.setFlag(PollEvent::Readable, false);
    const int index = m_pollSet->add(descriptor, interest);
    if (listens)
        m_listenerIndices.push_back(index);
    return index;
}

/// The stack tells neither the descriptor nor the port of a new forward, and listens on it with
/// a backlog of one, on which the parallel requests of a web page hang. Returns the port.
int SlirpManager::adoptNewListener(const std::vector<int>& knownDescriptors)
{
    updatePollFds();
    for (const int descriptor : m_pollSet->descriptors()) {
        if (std::ranges::find(knownDescriptors, descriptor) != knownDescriptors.end())
            continue;
        if (const auto port = platform::listeningPort(descriptor)) {
            platform::maximizeBacklog(descriptor);
            m_listeners.push_back(descriptor);
            return *port;
        }
    }
    return kForwardFailed;
}

bool SlirpManager::isConnectionWaiting() const
{
    return std::ranges::any_of(m_listenerIndices, [this](int index) {
        return m_pollSet->readiness(index).testFlag(PollEvent::Readable);
    });
}

/// Notes whether the process has run out of descriptors, and says so once when that changes. Returns
/// true on a change.
bool SlirpManager::updateDescriptorShortage()
{
    const bool out = !platform::canOpenAnotherFile();
    if (std::exchange(m_outOfDescriptors, out) == out)
        return false;
    if (out)
        qWarning() << "Out of file descriptors: the device's new connections are refused, and those to its "
                      "forwarded ports wait";
    else
        qInfo() << "File descriptors are available again";
    return true;
}
