#pragma once

#include "device/link/usb_io_repository.h"
#include "device/session/notification_data.h"
#include "device/session/tarnix_device.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>

class PendingFlow;

/// Owns every stick that the host knows: the bound ones, attached or not, and those attached now.
/// GUI thread.
class TarnixDeviceManage : public UsbIoRepository {
    Q_OBJECT

public:
    /// The first call creates the manager, with an offline device for each bound stick.
    static TarnixDeviceManage* instance();
    /// Waits for the devices that are still running.
    static void destroyInstance();

    /// In the order of their creation.
    const QList<QSharedPointer<TarnixDevice>>& devices() const { return m_devices; }

    /// Shuts every device down and ignores further sticks. Each call is answered by
    /// `allDevicesShutdownFinished`, on a later turn of the event loop.
    void beginShutdown();
    /// Saves running recordings and closes every device window.
    void stopDeviceWindowsForHostPowerEvent();
    /// Brings the window of every running session to the front.
    void activateDeviceWindows();

signals:
    void signalConnectTarnixDevice(QSharedPointer<TarnixDevice> device);
    void signalDisconnectTarnixDevice(const QString& serialNumber);
    void signalTarnixDeviceDeleted(const QString& serialNumber);
    /// A stick was pulled while its window was open or its session ran, both of which end with it.
    void signalDeviceWindowLost(const QString& deviceName);
    void allDevicesShutdownFinished();
    /// A stick has shut down and has to be pulled out.
    void signalDisplayUnplugDeviceDialog(bool shown);
    void signalDisplayUnsupportedUsbSpeedDialog(bool shown);
    void displayDeviceNotification(const Tarnix::NotificationData& data);
    void removeDeviceNotification(const QString& notificationId);

    /// A deletion or a factory reset waits for its stick. `confirmType` is a `ConfirmDialog::Type`.
    void signalDeviceFlowStarted(int confirmType);
    void signalDeviceFlowCompleted(int confirmType);
    void signalDeviceFlowCanceled();

protected:
    void onUsbIoAdded(QSharedPointer<UsbIo> usbIo, bool quiet) override;
    void onUsbIoRemoved(QSharedPointer<UsbIo> usbIo) override;

private:
    TarnixDeviceManage();
    ~TarnixDeviceManage() override;

    QSharedPointer<TarnixDevice> findDevice(const QString& serial) const;
    void addDevice(const QSharedPointer<TarnixDevice>& device);
    void connectStick(const QSharedPointer<UsbIo>& usbIo, bool quiet);
    void disconnectStick(const QSharedPointer<UsbIo>& usbIo);
    void onDeviceBound(const QString& serial);
    void onDeviceUnbound(const QString& serial);
    void onDeviceDeleted(const QString& serial);
    void saveBoundDevices() const;
    void logDeviceList() const;

    void shutdownDevice(QSharedPointer<TarnixDevice> device);
    void onDeviceShutdownFinished(const TarnixDevice* device);
    void checkAllDevicesShutdown();
    bool isShutdownComplete() const;

    QStringList m_boundDeviceIds;
    QList<QSharedPointer<TarnixDevice>> m_devices;
    QList<QSharedPointer<TarnixDevice>> m_shuttingDownDevices;
    bool m_shutdownAllRequested = false;
    PendingFlow* m_pendingFlow;
};
