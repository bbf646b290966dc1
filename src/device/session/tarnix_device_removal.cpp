// The two ways in which the user takes a device away from this host: deletion and factory reset.

#include "core/app_signals.h"
#include "core/config_manager.h"
#include "device/security/auth_flow.h"
#include "device/session/auth_flow_host.h"
#include "device/session/device_dialogs.h"
#include "device/session/device_window_control.h"
#include "device/session/tarnix_device.h"
#include "device/session/worker_host.h"

#include <QDebug>

namespace {

constexpr std::chrono::milliseconds kRunningShutdownTimeout{15000};
constexpr std::chrono::milliseconds kIdleShutdownTimeout{5000};
constexpr int kNoticeDurationMs = 5000;

} // namespace

void TarnixDevice::factoryReset()
{
    if (!m_auth)
        return;
    // While an erasure is under way, a second request brings the existing key prompt forward
    // instead of asking for another reset.
    if (m_resetInProgress)
        emit m_auth->flow()->signalRaiseSeedWidget();
    else
        m_dialogs->askFactoryReset([this] { runFactoryReset(); });
}

void TarnixDevice::runFactoryReset()
{
    // Checked again because the answer to the dialog comes later than the check in `factoryReset`.
    if (!m_auth)
        return;
    // Keeps this object alive to the end of the method, even if handlers of the signals sent on
    // the way drop the other references.
    const auto self = sharedFromThis();
    m_resetInProgress = true;
    const int result = eraseStick();
    if (result == AuthFlow::ResetDone) {
        finishFactoryReset();
        return;
    }

    // A reset that may have happened keeps the binding: the next contact finds out which it was.
    m_resetInProgress = false;
    emit factoryResetAbandoned();
    // During a shutdown the outcome is not shown, though the flow has been abandoned above in
    // either case.
    if (m_worker->isShuttingDown())
        return;
    if (result == AuthFlow::ResetCancelled)
        m_dialogs->showResetCancelled();
    else if (result == AuthFlow::ResetUnconfirmed)
        m_dialogs->showResetUnconfirmed();
    else
        m_dialogs->showResetFailed();
}

void TarnixDevice::onFactoryResetSettled(bool erased)
{
    if (erased) {
        // Cleared before the state is recomputed. The signal then makes the manager forget the
        // stored serial, while the device stays listed.
        m_bound = false;
        m_resetSettledNoticeShown = true;
        updateDeviceState();
        emit signalDeviceUnbound(m_serialNumber);
    }
    m_dialogs->showResetSettled(erased);
}

/// Asks for the product key on the way. Returns an `AuthFlow::ResetResult`.
int TarnixDevice::eraseStick()
{
    const QSharedPointer<AuthFlow> flow = m_auth->flow();
    if (devType() != DeviceKind::OsMode) {
        const int result = flow->doFactoryReset();
        qInfo() << "factory do reset" << result;
        return result;
    }

    const AuthFlow::Exchange exchange = m_worker->secureExchange();
    // In OS mode three steps have to succeed in turn. A failed binding check counts as a failed
    // reset and a failed authentication as a cancelled one; neither gets as far as the erase
    // request.
    if (!flow->osCheckBound(exchange))
        return AuthFlow::ResetFailed;
    if (!flow->osInitAuth(exchange, m_config->getSN()))
        return AuthFlow::ResetCancelled;
    return flow->osDoFactoryReset(exchange);
}

void TarnixDevice::finishFactoryReset()
{
    // Held here because `forgetStick` disconnects the device, while the serial and SKU are still
    // read from the stick afterwards.
    const QSharedPointer<UsbIo> stick = m_usbIo;
    emit factoryResetStarted();
    // Posted before `forgetStick` disconnects the device, as the command needs the connection.
    m_worker->post(&TarnixTransferWorker::rebootDevice);
    forgetStick();

    if (stick && stick->kind() == DeviceKind::MassStorage) {
        m_config->resetConfig();
        m_config->setSN(stick->getSN());
        m_config->setSKU(stick->getSKU());
        updateDeviceState();
    }
    emit signalDeviceDeleted(m_serialNumber);
}

void TarnixDevice::deleteDevice()
{
    qInfo() << "delete device";
    m_dialogs->askDeletion([this] { finishDeletion(); });
}

void TarnixDevice::finishDeletion()
{
    const auto self = sharedFromThis();
    // Has to go out before `signalDeviceDeleted`, on which the manager cuts its connections to
    // this device and would miss it. The flow gets 15 seconds for a stick in OS mode and 5 seconds
    // for any other.
    emit deletionStarted(devType() == DeviceKind::OsMode ? kRunningShutdownTimeout : kIdleShutdownTimeout);
    m_worker->post(&TarnixTransferWorker::shutdownDevice);
    forgetStick();
    emit signalDeviceDeleted(m_serialNumber);
}

void TarnixDevice::forgetStick()
{
    abandonBoot();
    m_config->removeConfig();
    disconnectDevice(false);
    m_bound = false;
    // A key that cannot be deleted only leads to a notice; the device is forgotten all the same.
    if (!deleteHostBinding(m_serialNumber)) {
        emit AppSignals::instance().noticeRequested(tr("提示"), tr("无法删除本机保存的设备密钥"),
                                                    NoticeIcon::Warning, kNoticeDurationMs);
    }
}
