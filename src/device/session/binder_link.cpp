#include "device/session/binder_link.h"

#include "binder/init_service.h"
#include "binder/power_service.h"
#include "binder/service_manager.h"
#include "binder/vbinder.h"
#include "device/session/command_channel.h"

#include <QDebug>

#include <utility>

BinderLink::BinderLink(CommandChannel& channel)
    : m_channel(channel)
    , m_endpoint(VBinder::create())
{
    VBinder* endpoint = m_endpoint.data();
    m_thread.setObjectName("binder");
    endpoint->moveToThread(&m_thread);
    endpoint->attach(channel.binder);
    // Otherwise every call to a stick that has been pulled would wait for its time-out.
    QObject::connect(channel.usbIo.data(), &UsbIo::handleInvalidated, endpoint, &VBinder::close,
                     Qt::QueuedConnection);
    m_thread.start();
}

BinderLink::~BinderLink()
{
    m_channel.binder->setOsTransferStart(false);
    releaseBootstrap();
    m_endpoint->close();
    m_thread.quit();
    m_thread.wait();
    // A proxy that was handed out may keep the endpoint alive for longer. The handler delivers on its
    // own thread, so there no delivery is under way while it lets go; replies taken on arrival end
    // with the detach.
    VBinder::detach(m_channel.binder);
    QMetaObject::invokeMethod(
        m_channel.binder, [this] { m_channel.binder->disconnect(m_endpoint.data()); },
        Qt::BlockingQueuedConnection);
    m_endpoint->disconnect(m_channel.binder);
}

void BinderLink::refresh()
{
    m_channel.restartBinderRead();
    releaseBootstrap();
}

const IServiceManager* BinderLink::serviceManager()
{
    bootstrap();
    return m_serviceManager.data();
}

void BinderLink::bootstrap()
{
    if (std::exchange(m_bootstrapped, true))
        return;
    m_initService = makeBinderObject<InitService>(m_endpoint);
    m_serviceManager = m_initService->getServiceManager();
    if (!m_serviceManager) {
        qInfo() << "VBinder service is unsupported, continue basic transfer";
        qWarning() << "get power service failed: IserviceManager object is nullptr";
        return;
    }
    m_power = m_serviceManager->getService<IPowerService>(QStringLiteral("power"));
}

void BinderLink::setBusinessVersion(int version)
{
    m_endpoint->receiveBusinessVersion(version);
}

void BinderLink::rebootDevice()
{
    requestPowerAction(&IPowerService::reboot);
}

void BinderLink::shutdownDevice()
{
    requestPowerAction(&IPowerService::shutdown);
}

void BinderLink::requestPowerAction(void (IPowerService::*action)() const)
{
    bootstrap();
    if (!m_power)
        return;
    std::invoke(action, *m_power);
    // A deletion or a factory reset ends the session next, which would discard the request.
    m_channel.flushBinderPackets();
}

void BinderLink::releaseBootstrap()
{
    m_power.reset();
    m_serviceManager.reset();
    m_initService.reset();
    m_bootstrapped = false;
}
