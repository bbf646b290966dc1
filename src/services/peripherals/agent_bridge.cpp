#include "services/peripherals/agent_bridge.h"

#include "vnet/slirp_handle.h"

#include <QDebug>

#include <utility>

const InterfaceTable ITarnvaneCallback::kTable{
    .descriptor = "e6182ea54b0a1e4de14caf3fa116c82e69b7d74e290c2b3d105d76ededdc7b92",
    .revision = ReferenceRevision{2},
    .order = CallOrder::Arrival,
    .functions = {
        {1, &ITarnvaneCallback::onUiReady},
        {2, &ITarnvaneCallback::onUiStopped},
        {3, &ITarnvaneCallback::onLogin},
        {4, &ITarnvaneCallback::onLogout},
        {5, &ITarnvaneCallback::onGatewayReady},
        {6, &ITarnvaneCallback::onGatewayStopped},
    },
};

ITarnvaneCallback::ITarnvaneCallback(BinderPtr binder, QSharedPointer<SlirpHandle> network)
    : BinderHostObject(std::move(binder), kTable)
    , m_network(std::move(network))
{
    connect(m_network.data(), &SlirpHandle::stackStarted, this, &ITarnvaneCallback::forwardWhatWaits,
            Qt::QueuedConnection);
}

void ITarnvaneCallback::onUiReady(int port, const QString& apiKey)
{
    const QMutexLocker lock(&m_mutex);
    closePage();
    if (m_network->isReady()) {
        forwardPage({port, apiKey});
        return;
    }
    qWarning("onUiReady ignored, slirp is not ready");
    m_waitingPage = Page{port, apiKey};
    emit sigUiStopped();
}

void ITarnvaneCallback::onUiStopped()
{
    const QMutexLocker lock(&m_mutex);
    closePage();
    emit sigUiStopped();
}

void ITarnvaneCallback::onGatewayReady(int port)
{
    const QMutexLocker lock(&m_mutex);
    closeGateway();
    if (m_network->isReady()) {
        forwardGateway(port);
        return;
    }
    qWarning("onGatewayReady ignored, slirp is not ready");
    m_waitingGateway = port;
}

void ITarnvaneCallback::onGatewayStopped()
{
    const QMutexLocker lock(&m_mutex);
    closeGateway();
}

void ITarnvaneCallback::forwardWhatWaits()
{
    const QMutexLocker lock(&m_mutex);
    if (const auto port = std::exchange(m_waitingGateway, {}))
        forwardGateway(*port);
    if (const auto page = std::exchange(m_waitingPage, {}))
        forwardPage(*page);
}

void ITarnvaneCallback::forwardPage(const Page& page)
{
    m_uiHostPort = m_network->addHostForwardAnyPortBlocking(page.port, SlirpHandle::kLoopback);
    if (m_uiHostPort != kNoForward) {
        emit sigUiReady(m_uiHostPort, page.apiKey);
    } else {
        qWarning() << "onUiReady failed to map port:" << page.port;
        emit sigUiStopped();
    }
}

void ITarnvaneCallback::forwardGateway(int port)
{
    m_gatewayHostPort = m_network->addHostForwardBlocking(port, SlirpHandle::kAllAddresses, port);
    if (m_gatewayHostPort == kNoForward)
        qWarning() << "onGatewayReady failed to map port:" << port;
}

void ITarnvaneCallback::closePage()
{
    m_waitingPage.reset();
    if (m_uiHostPort != kNoForward)
        m_network->removeHostForwardBlocking(SlirpHandle::kLoopback, std::exchange(m_uiHostPort, kNoForward));
}

void ITarnvaneCallback::closeGateway()
{
    m_waitingGateway.reset();
    if (m_gatewayHostPort != kNoForward)
        m_network->removeHostForwardBlocking(SlirpHandle::kAllAddresses,
                                             std::exchange(m_gatewayHostPort, kNoForward));
}
