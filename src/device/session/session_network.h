#pragma once

#include "device/session/business_version.h"
#include "vnet/virtual_network.h"

#include <QSharedPointer>

#include <optional>

class CommandChannel;

/// The virtual network of one session: agrees on MTU and addresses with the device, then runs the stack
/// between the two network handlers. If the device does not answer there is no network. Worker thread.
class SessionNetwork {
public:
    SessionNetwork(CommandChannel& channel, QSharedPointer<SlirpHandle> handle, BusinessVersion version);
    ~SessionNetwork();
    Q_DISABLE_COPY_MOVE(SessionNetwork)

private:
    void agreeOnAddresses(BusinessVersion version);
    /// Addresses are in network byte order.
    void createVirtualNetwork(quint32 network, quint32 guest, quint32 mask, quint32 host);

    CommandChannel& m_channel;
    const QSharedPointer<SlirpHandle> m_handle;
    const int m_mtu;
    std::optional<VirtualNetwork> m_network;
};
