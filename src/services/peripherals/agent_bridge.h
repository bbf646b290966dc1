#pragma once

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"

#include <QMutex>

class SlirpHandle;

/// Hears where the device's agent listens, and forwards ports of the host there: a free one on the
/// loopback address for its page, and the gateway's own number on all addresses. What is announced
/// before the network runs is forwarded when it does. The forwards end with the network.
///
/// Its functions wait for the network's thread. Signals are emitted on any other.
class ITarnvaneCallback : public BinderHostObject {
    Q_OBJECT

public:
    ITarnvaneCallback(BinderPtr binder, QSharedPointer<SlirpHandle> network);

    void onUiReady(int port, const QString& apiKey);
    void onUiStopped();
    void onLogin() { emit sigLogin(); }
    void onLogout() { emit sigLogout(); }
    void onGatewayReady(int port);
    void onGatewayStopped();

signals:
    /// The page is reachable at 127.0.0.1:`mappedPort`.
    void sigUiReady(int mappedPort, const QString& apiKey);
    /// The page is gone, or cannot be reached.
    void sigUiStopped();
    void sigLogin();
    void sigLogout();

private:
    static constexpr int kNoForward = -1;
    static const InterfaceTable kTable;

    struct Page {
        int port;
        QString apiKey;
    };

    void forwardWhatWaits();
    void forwardPage(const Page& page);
    void forwardGateway(int port);
    void closePage();
    void closeGateway();

    const QSharedPointer<SlirpHandle> m_network;
    QMutex m_mutex; ///< guards all below
    int m_uiHostPort = kNoForward;
    int m_gatewayHostPort = kNoForward;
    std::optional<Page> m_waitingPage;
    std::optional<int> m_waitingGateway;
};

/// The device service "tarnvaneService", which only devices with the agent offer.
class ITarnvaneService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    void setCallback(ITarnvaneCallback* callback) const { invokeRemoteVoid(1, callback); }
};
