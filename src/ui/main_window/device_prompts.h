#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class ConfirmDialog;
class NmDialog;
class TarnixDeviceManage;

/// The dialogs that the device manager asks for: a stick that should be removed, a port that is too slow,
/// and the progress of a deletion or factory reset.
class DevicePrompts : public QObject {
    Q_OBJECT

public:
    DevicePrompts(const TarnixDeviceManage& devices, QWidget& window);
    ~DevicePrompts() override;

private:
    void onDeviceFlowStarted(int confirmType);
    void onDeviceFlowCompleted(int dialogType);
    void onDeviceFlowCanceled();
    void isDisplayShutdownConfirmDialog(bool display);
    void isDisplayUnsupportedUsbSpeedDialog(bool display);

    QWidget& m_window;
    std::unique_ptr<ConfirmDialog> m_shutdownPrompt; ///< Created when it is first needed.
    QPointer<ConfirmDialog> m_flowDialog;            ///< This and the next delete themselves when they close.
    QPointer<NmDialog> m_usbSpeedDialog;
};
