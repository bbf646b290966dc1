#pragma once

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"
#include "binder/notification.h"

class ConfigManager;

/// Takes the device's notifications. Its calls run one at a time on the pool, where it also emits.
class INotificationCtrl : public BinderHostObject {
    Q_OBJECT

public:
    INotificationCtrl(BinderPtr binder, ConfigManager* config);

    void enableOSNotification(bool state);
    void enableClientNotification(bool state);
    void onNotificationPosted(const Tarnix::Notification& notification);
    void onNotificationRemoved(const QString& id);
    /// Only the first batch is passed on, and the first after the device has switched from on to off.
    void onNotificationBatchPosted(const Tarnix::Notifications& batch);

signals:
    /// With what the host shows of it (the source, the title and the text) each on one line and cut to a
    /// bound: a card or a toast shows a few dozen characters, and laying out megabytes would hold the
    /// desktop.
    void sendNotification(const Tarnix::Notification& notification);
    void removeNotification(const QString& id);

private:
    static const InterfaceTable kTable;

    ConfigManager* const m_config;
    bool m_batchReceived = false;
};

/// The device service "notificationService".
class INotificationService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    void setCtrlCallback(INotificationCtrl* ctrl) const;
    void enableClientNotification(bool state) const;
};
