#pragma once

#include "device/session/business_version.h"
#include "vnet/virtual_network.h"

#include "device/session/repeated_request.h"

#include <QSharedPointer>

#include <functional>

#include <optional>

class CommandChannel;

/// The virtual network of one session: agrees on MTU and addresses with the device, then runs the stack
/// between the two network handlers. A request that fails is asked again, as those of the screen's start
/// are, and then `onFailure` is told; it may destroy this object. Worker thread.
class SessionNetwork {
public:
    using Failure = std::function<void(const QString& reason)>;

    SessionNetwork(CommandChannel& channel, QSharedPointer<SlirpHandle> handle, BusinessVersion version,
                   Failure onFailure);
    ~SessionNetwork();
    Q_DISABLE_COPY_MOVE(SessionNetwork)

private:
    void ask(const char* what, RepeatableRequest request, std::function<void()> next);
    void agreeOnAddresses(BusinessVersion version);
    /// Addresses are in network byte order.
    void createVirtualNetwork(quint32 network, quint32 guest, quint32 mask, quint32 host);

    CommandChannel& m_channel;
    const QSharedPointer<SlirpHandle> m_handle;
    const int m_mtu;
    const Failure m_onFailure;
    std::optional<VirtualNetwork> m_network;
};
