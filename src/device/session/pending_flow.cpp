#include "device/session/pending_flow.h"

#include "device/link/usb_io.h"
#include "ui/common/confirm_dialog.h"

#include <QDebug>

#include <utility>

using namespace Qt::Literals;

namespace {
constexpr std::chrono::milliseconds kFactoryResetTimeout{35000};
}

struct PendingFlow::Kind {
    const char* name;
    DeviceKind awaitedMode;
    ConfirmDialog::Type progressDialog;
    ConfirmDialog::Type completionDialog;
};

const PendingFlow::Kind PendingFlow::kDeleteDevice{"DeleteDevice", DeviceKind::Unknown,
                                                   ConfirmDialog::Deleting, ConfirmDialog::Deleted};
const PendingFlow::Kind PendingFlow::kFactoryReset{"FactoryReset", DeviceKind::MassStorage,
                                                   ConfirmDialog::Restoring, ConfirmDialog::ResetSucceeded};

PendingFlow::PendingFlow(QObject* parent)
    : QObject(parent)
{
    m_timer.setObjectName("flowTimer");
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PendingFlow::finishPendingFlow);
}

void PendingFlow::beginDeleteDeviceFlow(const QString& serial, std::chrono::milliseconds timeout)
{
    m_mutedSerials.insert(serial);
    begin(kDeleteDevice, serial, timeout);
}

void PendingFlow::beginFactoryResetFlow(const QString& serial)
{
    begin(kFactoryReset, serial, kFactoryResetTimeout);
}

void PendingFlow::cancelPendingFlow(const QString& serial)
{
    if (!isPendingFor(serial))
        return;
    m_timer.stop();
    if (std::exchange(m_kind, nullptr) == &kDeleteDevice)
        m_mutedSerials.remove(serial);
    emit canceled();
}

void PendingFlow::onStickArrived(const UsbIo& usbIo)
{
    if (!isPendingFor(usbIo.serial()) || usbIo.kind() != m_kind->awaitedMode)
        return;
    qInfo().noquote() << u"Pending device flow done {Flow:%1 DevType:%2}"_s.arg(m_kind->name,
                                                                                usbIo.kindName());
    finishPendingFlow();
}

bool PendingFlow::mutesRemovalPrompt(const QString& serial) const
{
    return m_mutedSerials.contains(serial) || isPendingFor(serial);
}

void PendingFlow::unmuteRemovalPrompt(const QString& serial)
{
    m_mutedSerials.remove(serial);
}

void PendingFlow::begin(const Kind& kind, const QString& serial, std::chrono::milliseconds timeout)
{
    m_kind = &kind;
    m_serial = serial;
    m_timer.start(timeout);
    emit started(kind.progressDialog);
}

void PendingFlow::finishPendingFlow()
{
    m_timer.stop();
    if (const Kind* finished = std::exchange(m_kind, nullptr))
        emit completed(finished->completionDialog);
}
