#pragma once

#include "binder/notification.h"
#include "device/session/settings_relay.h"
#include "services/files/transfer_choice.h"

#include <QObject>
#include <QSharedPointer>

#include <memory>
#include <vector>

class BinderInterface;
class CommandChannel;
class FolderSharing;
class IClipboardService;
class INotificationService;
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
        TransferChooser transferChooser;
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
    void acquireSharedFolder(const IServiceManager& directory);
    void readDeviceInfo(const IServiceManager& directory);
    void acquireClipboard(const IServiceManager& directory);
    void acquireCamera(const IServiceManager& directory);
    void acquirePersistLog(const IServiceManager& directory);
    void acquireBackup(const IServiceManager& directory);
    void acquireFlashTransfer(const IServiceManager& directory);
    void acquireNotifications(const IServiceManager& directory);
    void acquireAgent(const IServiceManager& directory);

    /// Makes a host object that the device can call until the session ends.
    template <typename HostObject, typename... Args>
    HostObject* lend(const BinderInterface& service, Args&&... args);

    const Context m_context;
    const SettingsRelay m_settings;
    std::unique_ptr<FolderSharing> m_folder;
    QSharedPointer<IClipboardService> m_clipboard;
    QSharedPointer<INotificationService> m_notifications;
    std::vector<QSharedPointer<BinderInterface>> m_hostObjects;
};
