#include "services/peripherals/notification_sync.h"

#include "core/config_manager.h"
#include "core/log_text.h"
#include "core/shown_text.h"

#include <QDebug>

namespace {

Tarnix::Notification shownPart(Tarnix::Notification notification)
{
    for (QString* text : {&notification.sourceName, &notification.content.title, &notification.content.text})
        *text = shownLine(*text);
    return notification;
}

} // namespace

const InterfaceTable INotificationCtrl::kTable{
    .descriptor = "com.varnel.vorda.notification.INotificationCtrl",
    .order = CallOrder::Arrival,
    .functions = {
        {1, &INotificationCtrl::enableOSNotification},
        {2, &INotificationCtrl::enableClientNotification},
        {3, &INotificationCtrl::onNotificationPosted},
        {4, &INotificationCtrl::onNotificationRemoved},
        {5, &INotificationCtrl::onNotificationBatchPosted},
    },
};

INotificationCtrl::INotificationCtrl(BinderPtr binder, ConfigManager* config)
    : BinderHostObject(std::move(binder), kTable)
    , m_config(config)
{
}

void INotificationCtrl::enableOSNotification(bool state)
{
    qInfo("==INVOKED INotificationCtrl fun1 ==");
    qInfo() << "设备启用设备同步通知 < == > state = " << state;
    if (m_config->getNotificationState() && !state)
        m_batchReceived = false;
    m_config->setNotificationState(state);
}

void INotificationCtrl::enableClientNotification(bool state)
{
    qInfo("==INVOKED INotificationCtrl fun2 ==");
    qInfo() << "设备启用主机同步通知 < == > state = " << state;
}

void INotificationCtrl::onNotificationPosted(const Tarnix::Notification& notification)
{
    qInfo("==INVOKED INotificationCtrl fun3 ==");
    qInfo("新通知");
    emit sendNotification(shownPart(notification));
}

void INotificationCtrl::onNotificationRemoved(const QString& id)
{
    qInfo("==INVOKED INotificationCtrl fun4 ==");
    qInfo() << "id = " << logText(id);
    emit removeNotification(id);
}

void INotificationCtrl::onNotificationBatchPosted(const Tarnix::Notifications& batch)
{
    if (std::exchange(m_batchReceived, true))
        return;
    qInfo("==INVOKED INotificationCtrl fun5 ==");
    for (const Tarnix::Notification& notification : batch.items)
        emit sendNotification(shownPart(notification));
}

void INotificationService::setCtrlCallback(INotificationCtrl* ctrl) const
{
    qInfo("Set notification ctrlCallback object");
    invokeRemoteVoid(1, ctrl);
}

void INotificationService::enableClientNotification(bool state) const
{
    qInfo() << "Enable notification service : " << (state ? "Enable" : "Disabel");
    invokeRemoteVoid(2, state);
}
