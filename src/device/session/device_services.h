#pragma once

#include "binder/notification.h"
#include "device/session/settings_relay.h"

#include <QObject>
#include <QSharedPointer>

class CommandChannel;
class IServiceManager;
class SessionExports;

/// The device's services during one screen session, and the host objects handed to them. A service
/// that the device does not offer is left out. Worker thread, which each remote call holds up until
/// the device has answered.
class DeviceServices : public QObject {
    Q_OBJECT

public:
    struct Context {
        ConfigManager* config;
        CommandChannel& channel;
        SessionExports& exports;
    };

    explicit DeviceServices(Context context);
    ~DeviceServices() override;

    /// Looks the services up in their fixed order. Those acquired before an exception stay.
    void acquire(const IServiceManager& directory);

    void setShareFolder(bool shared);
    void setClipboardEnabled(bool enabled);
    void setNotificationEnabled(bool enabled);
    void onOsPageFocusChanged(bool focused);

signals:
    void notificationReceived(const Tarnix::Notification& notification);
    void notificationRemoved(const QString& notificationId);

private:
    void readDeviceInfo(const IServiceManager& directory);

    const Context m_context;
    const SettingsRelay m_settings;
};
