#include "device/session/session_network.h"

#include "device/session/command_channel.h"
#include "vnet/slirp_manager.h"

#include <QtEndian>

namespace {

constexpr int kStandardMtu = 1500;
constexpr int kLargeMtu = 8192;

// 10.0.0.0/8, for devices that cannot be told a subnet.
constexpr quint32 kFixedNetwork = qToBigEndian(0x0A000000u);
constexpr quint32 kFixedGuest = qToBigEndian(0x0A000002u);
constexpr quint32 kFixedMask = qToBigEndian(0xFF000000u);
constexpr quint32 kFixedHost = qToBigEndian(0x0A000001u);

} // namespace

SessionNetwork::SessionNetwork(CommandChannel& channel, QSharedPointer<SlirpHandle> handle,
                               BusinessVersion version)
    : m_channel(channel)
    , m_handle(std::move(handle))
    , m_mtu(version.hasLargeMtu() ? kLargeMtu : kStandardMtu)
{
    if (version.hasLargeMtu())
        m_channel.networkMtu.setNetworkMtu(kLargeMtu, [this, version] { agreeOnAddresses(version); });
    else
        agreeOnAddresses(version);
}

SessionNetwork::~SessionNetwork()
{
    m_channel.networkMtu.cancelPendingRequest();
    m_channel.virtualNet.cancelPendingRequest();
    m_channel.setNetworkStreams(false);
}

void SessionNetwork::agreeOnAddresses(BusinessVersion version)
{
    if (version.negotiatesSubnet())
        m_channel.virtualNet.setVirtualNet(std::bind_front(&SessionNetwork::createVirtualNetwork, this));
    else
        createVirtualNetwork(kFixedNetwork, kFixedGuest, kFixedMask, kFixedHost);
}

void SessionNetwork::createVirtualNetwork(quint32 network, quint32 guest, quint32 mask, quint32 host)
{
    auto stack = std::make_unique<SlirpManager>(network, guest, mask, host, m_mtu);
    QObject::connect(m_channel.networkIn, &NetworkCmdHandler::signalNetFrameReady, stack.get(),
                     &SlirpManager::inputPacket);
    // Held on the stack's thread, and written from there where that costs no wait: a thread change
    // for each acknowledgement would add its wake-up to the device's round trip.
    QObject::connect(stack.get(), &SlirpManager::signalSendPacket, m_channel.networkOut,
                     &NetworkCmdSendHandler::holdPacket, Qt::DirectConnection);
    QObject::connect(stack.get(), &SlirpManager::signalPassSent, m_channel.networkOut,
                     &NetworkCmdSendHandler::sendHeld, Qt::DirectConnection);
    m_network.emplace(std::move(stack), m_handle, m_channel.networkThread());
    m_channel.setNetworkStreams(true);
}
