/*
 * Turns the device manager's signals into dialogs. The flow and USB speed dialogs are shown
 * without blocking and delete themselves on closing, so their guarded pointers may turn null at
 * any time. The shutdown prompt is instead one reused object that runs its own modal loop, and a
 * later signal delivered inside that loop closes it.
 */
#include "ui/main_window/device_prompts.h"

#include "device/session/tarnix_device_manage.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/nm_dialog.h"

namespace {

void showUntilClosed(QDialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

/// Forgets the dialog at once, although it is deleted only later.
template <typename Dialog>
void dismiss(QPointer<Dialog>& dialog)
{
    // The member is emptied before done() runs, so a new dialog can be stored there straight away.
    // With no dialog open, nothing happens.
    if (const QPointer<Dialog> closing = std::exchange(dialog, nullptr))
        closing->done(QDialog::Rejected);
}

} // namespace

DevicePrompts::DevicePrompts(const TarnixDeviceManage& devices, QWidget& window)
    : m_window(window)
{
    using Manager = TarnixDeviceManage;
    connect(&devices, &Manager::signalDeviceFlowStarted, this, &DevicePrompts::onDeviceFlowStarted);
    connect(&devices, &Manager::signalDeviceFlowCompleted, this, &DevicePrompts::onDeviceFlowCompleted);
    connect(&devices, &Manager::signalDeviceFlowCanceled, this, &DevicePrompts::onDeviceFlowCanceled);
    // Queued, so that no modal loop runs in the middle of a USB scan.
    connect(&devices, &Manager::signalDisplayUnplugDeviceDialog, this,
            &DevicePrompts::isDisplayShutdownConfirmDialog, Qt::QueuedConnection);
    connect(&devices, &Manager::signalDisplayUnsupportedUsbSpeedDialog, this,
            &DevicePrompts::isDisplayUnsupportedUsbSpeedDialog, Qt::QueuedConnection);
}

DevicePrompts::~DevicePrompts()
{
    // This dialog is created without a parent, so nothing else would delete it if it were still
    // open. Deleting a null pointer does nothing.
    delete m_flowDialog;
    delete m_usbSpeedDialog;
}

void DevicePrompts::onDeviceFlowStarted(int confirmType)
{
    // A flow that starts while an earlier dialog is open replaces it, so only one is tracked.
    dismiss(m_flowDialog);
    m_flowDialog = new ConfirmDialog(confirmType);
    showUntilClosed(m_flowDialog);
}

void DevicePrompts::onDeviceFlowCompleted(int dialogType)
{
    // The user may have closed the dialog before the flow completed; then no result is shown.
    if (m_flowDialog)
        m_flowDialog->setType(dialogType);
}

void DevicePrompts::onDeviceFlowCanceled()
{
    dismiss(m_flowDialog);
}

void DevicePrompts::isDisplayShutdownConfirmDialog(bool display)
{
    if (!display) {
        // Accepting ends the exec() below, which is still waiting further up the call stack. The
        // object stays for the next request.
        if (m_shutdownPrompt)
            m_shutdownPrompt->accept();
        return;
    }
    if (!m_shutdownPrompt)
        m_shutdownPrompt = std::make_unique<ConfirmDialog>(ConfirmDialog::DeviceShutDown);
    m_shutdownPrompt->raise();
    // A second request can arrive while exec() is running, as its loop delivers queued signals. It
    // then only raises the prompt instead of nesting another loop.
    if (!m_shutdownPrompt->isExecuting())
        m_shutdownPrompt->exec();
}

void DevicePrompts::isDisplayUnsupportedUsbSpeedDialog(bool display)
{
    if (!display) {
        // Repeated requests to show leave the open dialog alone, and once it has closed, the next
        // one creates a new dialog.
        dismiss(m_usbSpeedDialog);
    } else if (!m_usbSpeedDialog) {
        m_usbSpeedDialog = new NmDialog(&m_window, NmDialog::Information, NmDialog::ConfirmOnly);
        m_usbSpeedDialog->setTitleText(tr("提示"));
        m_usbSpeedDialog->setContentText(tr("设备 USB 通信异常，请拔下设备重新接入。"));
        showUntilClosed(m_usbSpeedDialog);
    }
}
