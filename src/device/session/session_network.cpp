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
                               BusinessVersion version, Failure onFailure)
    : m_channel(channel)
    , m_handle(std::move(handle))
    , m_mtu(version.hasLargeMtu() ? kLargeMtu : kStandardMtu)
    , m_onFailure(std::move(onFailure))
{
    if (!version.hasLargeMtu()) {
        agreeOnAddresses(version);
        return;
    }
    ask(
        "network mtu",
        [this](UsbCmdHandler::Completion completion) {
            m_channel.networkMtu.setNetworkMtu(kLargeMtu, std::move(completion));
        },
        [this, version] { agreeOnAddresses(version); });
}

SessionNetwork::~SessionNetwork()
{
    m_channel.networkMtu.cancelPendingRequest();
    m_channel.virtualNet.cancelPendingRequest();
    m_channel.setNetworkStreams(false);
}

/// The handlers' destruction drops their callbacks, so none of them outlives this object.
void SessionNetwork::ask(const char* what, RepeatableRequest request, std::function<void()> next)
{
    askRepeatedly(
        what, std::move(request), [] { return true; },
        [this, what, next](bool successful, const QString& reason) {
            if (successful) {
                next();
                return;
            }
            const Failure onFailure = m_onFailure; // which may end this object
            onFailure(QStringLiteral("set %1 failed: %2").arg(QLatin1StringView(what), reason));
        });
}

void SessionNetwork::agreeOnAddresses(BusinessVersion version)
{
    if (!version.negotiatesSubnet()) {
        createVirtualNetwork(kFixedNetwork, kFixedGuest, kFixedMask, kFixedHost);
        return;
    }
    ask(
        "virtual net",
        [this](UsbCmdHandler::Completion completion) {
            m_channel.virtualNet.setVirtualNet(std::move(completion));
        },
        [this] {
            const VirtualSubnet& subnet = m_channel.virtualNet.subnet();
            createVirtualNetwork(subnet.network, subnet.deviceAddress, subnet.netmask, subnet.gateway);
        });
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
