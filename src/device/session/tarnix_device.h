#pragma once

#include "device/link/usb_io.h"
#include "device/session/notification_data.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

#include <chrono>
#include <memory>

class AuthFlowHost;
class ConfigManager;
class DevConfigForm;
class DeviceDialogs;
class DeviceWindowControl;
class IPersistLogService;
class SlirpHandle;
class WorkerHost;
Q_MOC_INCLUDE("ui/device_setup/dev_config_form.h")

/// The name of a stick that its owner has not named yet.
QString defaultDeviceName(const QString& sku);

/// One stick as the host sees it, from the moment it is known until it is deleted or the application
/// quits. It takes the stick from authentication through boot to its session.
///
/// GUI thread. Always held by a `QSharedPointer`, by which it keeps itself alive while a prompt of its
/// authentication flow is open: the stick can be pulled at any time.
class TarnixDevice : public QObject, public QEnableSharedFromThis<TarnixDevice> {
    Q_OBJECT

public:
    /// A stick seen for the first time. It opens no window by itself.
    explicit TarnixDevice(const QSharedPointer<UsbIo>& usbIo);
    /// A bound stick that is not attached.
    explicit TarnixDevice(const QString& serialNumber);
    ~TarnixDevice() override;

    QString serialNumber() const { return m_serialNumber; }
    ConfigManager* config() const { return m_config.data(); }
    /// Null while the stick is not attached.
    QSharedPointer<UsbIo> usbIo() const { return m_usbIo; }
    DeviceKind devType() const { return m_usbIo ? m_usbIo->kind() : DeviceKind::Unknown; }
    bool bound() const { return m_bound; }
    /// True from the boot request until the stick is back or the wait has timed out.
    bool booting() const { return m_bootTimer.isActive(); }
    bool isOsTransferStarted() const;
    /// One of `deviceState`.
    int currentDeviceState() const;
    /// Null while the device has no window.
    os_form* devicePage() const;
    /// Also true without a window.
    bool isOsFormHidden() const;

    /// A quiet connection of a running stick opens no window and starts no screen.
    void connectDevice(const QSharedPointer<UsbIo>& usbIo, bool quiet);
    /// Before the host sleeps, waits until the stick has been told to stop its streams.
    void disconnectDevice(bool hostSuspend);
    /// Asks the stick whether it knows this host, and tells the user if it does not.
    bool verifyDeviceBound();

    void activateOsForm();
    void notifyHostAudioOutputInvalidated();

    /// The way to the network stack of the current session. Any thread.
    QSharedPointer<SlirpHandle> slirpManager() const;
    /// Null without a session that has the service. Any thread.
    QSharedPointer<IPersistLogService> persistLogService() const;

public slots:
    /// The card's enter or add button: takes the stick to its next stage, or shows its window.
    void doWork();
    /// Shows the screen, once the stick has proved to be the one that was bound.
    void startOsTransfer();
    void stopOsTransfer();
    void stopOsForm();
    void stopOsFormForHostPowerEvent();
    void receviceShutDownSignals();
    void receviceRebootSignals();
    void openDeviceConfigPage();
    /// These two ask the user first.
    void factoryReset();
    void deleteDevice();
    /// Ends with `shutdownFinished`, on a later turn of the event loop.
    void beginShutdown();

signals:
    void signalDeviceDeleted(const QString& serialNumber);
    void signalDeviceBound(const QString& serialNumber);
    /// This host's binding is gone, though the device stays until the stick does.
    void signalDeviceUnbound(const QString& serialNumber);
    void shutdownFinished();
    /// The form belongs to the device, wherever it is shown.
    void displayDeviceConfigPage(DevConfigForm* form);
    void signalResetDeviceCardDisplay();
    void displayDeviceNotification(const Tarnix::NotificationData& data);
    void removeDeviceNotification(const QString& notificationId);

    /// The stick should be back, shut down, within `timeout`.
    void deletionStarted(std::chrono::milliseconds timeout);
    /// The stick has been erased and should come back as a new one.
    void factoryResetStarted();
    void factoryResetAbandoned();

private:
    TarnixDevice(const QString& serialNumber, bool bound);

    /// Made when first shown, as few sessions ever open it.
    DevConfigForm* configForm();
    void connectCollaborators();
    void updateDeviceState();

    void createAuthFlow();
    void connectMassStorage();
    void connectOsMode(bool quiet);
    void authenticate();
    void onBindDeviceComplete();
    void onDeviceStartBoot();
    void abandonBoot();
    void onHostCheckFinished(bool accepted);
    void refuseUnboundDevice();
    void initOsForm();
    void displayOsForm();

    // In tarnix_device_removal.cpp.
    void runFactoryReset();
    void onFactoryResetSettled(bool erased);
    int eraseStick();
    void finishFactoryReset();
    void finishDeletion();
    void forgetStick();

    const QString m_serialNumber;
    const QSharedPointer<ConfigManager> m_config; ///< shared with the windows, which may close later
    QPointer<DevConfigForm> m_configForm;
    QSharedPointer<UsbIo> m_usbIo;
    const std::unique_ptr<WorkerHost> m_worker;
    const std::unique_ptr<DeviceWindowControl> m_window;
    const std::unique_ptr<DeviceDialogs> m_dialogs;
    std::unique_ptr<AuthFlowHost> m_auth; ///< one for each connection
    QTimer m_bootTimer{this};

    bool m_bound;
    bool m_normalBoot = true;
    bool m_authInProgress = false;
    bool m_screenWanted = false; ///< the screen starts when the stick's check succeeds
    bool m_resetInProgress = false;
    bool m_resetSettledNoticeShown = false; ///< on this connection; it tells that the stick is unbound too
};
