/*
 * Turns stick arrivals and removals into a list of devices, and relays their state to the user
 * interface as signals. An arriving stick is matched by serial number to a known device or gets a
 * new one; a removal takes an unbound device off the list and leaves a bound one in it, offline.
 * Serials of bound devices are kept in the settings, from which the list is rebuilt at start. A
 * device leaves in two steps: it moves from `m_devices` to `m_shuttingDownDevices`, and is
 * released once it reports that its shutdown has finished.
 */
#include "device/session/tarnix_device_manage.h"

#include "core/app_settings.h"
#include "core/config_manager.h"
#include "device/session/pending_flow.h"
#include "ui/device_window/os_form.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <utility>

using namespace Qt::Literals;

namespace {

constexpr char kBoundDevicesKey[] = "bindDevices";
constexpr int kUsbLowSpeed = 1;
constexpr int kUsbFullSpeed = 2;

TarnixDeviceManage* theManager = nullptr;

QString listedKindName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::MassStorage:
        return u"Mass Storage"_s;
    case DeviceKind::OsMode:
        return u"Vorda"_s;
    case DeviceKind::Unknown:
        break;
    }
    return u"Unknown USB"_s;
}

} // namespace

TarnixDeviceManage* TarnixDeviceManage::instance()
{
    if (!theManager)
        theManager = new TarnixDeviceManage;
    return theManager;
}

void TarnixDeviceManage::destroyInstance()
{
    // The destructor starts the shutdown of every listed device; the pointer is cleared
    // afterwards, so a later `instance()` would build a new manager from the settings.
    delete theManager;
    theManager = nullptr;
    // The devices leave their windows to the event loop, which may never run again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TarnixDeviceManage::TarnixDeviceManage()
    : m_boundDeviceIds(AppSettings::value(kBoundDevicesKey).toStringList())
    , m_pendingFlow(new PendingFlow(this))
{
    // Each serial left in the list becomes one device. `findDevice` returns the first match, so a
    // second device with the same serial could never be looked up.
    m_boundDeviceIds.removeDuplicates();
    m_boundDeviceIds.removeAll(QString());
    for (const QString& serial : std::as_const(m_boundDeviceIds))
        addDevice(QSharedPointer<TarnixDevice>::create(serial));

    connect(m_pendingFlow, &PendingFlow::started, this, &TarnixDeviceManage::signalDeviceFlowStarted);
    connect(m_pendingFlow, &PendingFlow::completed, this, &TarnixDeviceManage::signalDeviceFlowCompleted);
    connect(m_pendingFlow, &PendingFlow::canceled, this, &TarnixDeviceManage::signalDeviceFlowCanceled);
}

TarnixDeviceManage::~TarnixDeviceManage()
{
    // Ends because `shutdownDevice` takes the entry out of `m_devices` before anything else. The
    // queued completions no longer arrive here, so the devices are released together with
    // `m_shuttingDownDevices`.
    while (!m_devices.isEmpty())
        shutdownDevice(m_devices.last());
}

void TarnixDeviceManage::beginShutdown()
{
    // Set before the loop: from here on new sticks are refused, and the last completion can
    // recognise that everything is done.
    m_shutdownAllRequested = true;
    while (!m_devices.isEmpty())
        shutdownDevice(m_devices.last());
    // Answers the call when no device is left to wait for. Otherwise this does nothing, and the
    // last `onDeviceShutdownFinished` gives the answer.
    checkAllDevicesShutdown();
}

void TarnixDeviceManage::stopDeviceWindowsForHostPowerEvent()
{
    // Walks over a copy, so that a device leaving `m_devices` during the call cannot invalidate
    // the loop.
    for (const auto& device : QList(m_devices))
        device->stopOsFormForHostPowerEvent();
}

void TarnixDeviceManage::activateDeviceWindows()
{
    for (const auto& device : QList(m_devices)) {
        if (device->devType() == DeviceKind::OsMode && device->isOsTransferStarted())
            device->activateOsForm();
    }
}

void TarnixDeviceManage::onUsbIoAdded(QSharedPointer<UsbIo> usbIo, bool quiet)
{
    if (m_shutdownAllRequested)
        return;

    // Comes before the checks of kind and speed, so a waiting flow hears of sticks that are turned
    // away below, and the question about muting is asked after the flow has seen the stick.
    m_pendingFlow->onStickArrived(*usbIo);
    if (usbIo->kind() == DeviceKind::Unknown) {
        if (!m_pendingFlow->mutesRemovalPrompt(usbIo->serial()))
            emit signalDisplayUnplugDeviceDialog(true);
        return;
    }

    const int speed = usbIo->deviceSpeed();
    qInfo().noquote() << u"SPEED = [%1]"_s.arg(speed);
    // A stick reporting speed 1 or 2 gets the dialog and no connection; any other value, such as
    // 3, goes on to `connectStick`.
    if (speed == kUsbLowSpeed || speed == kUsbFullSpeed)
        emit signalDisplayUnsupportedUsbSpeedDialog(true);
    else
        connectStick(usbIo, quiet);
}

void TarnixDeviceManage::onUsbIoRemoved(QSharedPointer<UsbIo> usbIo)
{
    emit signalDisplayUnsupportedUsbSpeedDialog(false);
    if (usbIo->kind() == DeviceKind::Unknown) {
        m_pendingFlow->unmuteRemovalPrompt(usbIo->serial());
        emit signalDisplayUnplugDeviceDialog(false);
    } else if (!m_devices.isEmpty()) {
        disconnectStick(usbIo);
    }
}

QSharedPointer<TarnixDevice> TarnixDeviceManage::findDevice(const QString& serial) const
{
    // Compares serials only and yields null when none matches, which callers have to check.
    const auto found
        = std::ranges::find(m_devices, serial, [](const auto& device) { return device->serialNumber(); });
    return found == m_devices.end() ? nullptr : *found;
}

void TarnixDeviceManage::addDevice(const QSharedPointer<TarnixDevice>& device)
{
    const TarnixDevice* source = device.data();
    // The lambdas below capture this copy and not the shared pointer, which the device's own
    // connections would then hold, keeping it alive until they are cut.
    const QString serial = device->serialNumber();
    connect(source, &TarnixDevice::signalDeviceDeleted, this, &TarnixDeviceManage::onDeviceDeleted);
    connect(source, &TarnixDevice::signalDeviceBound, this, &TarnixDeviceManage::onDeviceBound);
    connect(source, &TarnixDevice::signalDeviceUnbound, this, &TarnixDeviceManage::onDeviceUnbound);
    connect(source, &TarnixDevice::displayDeviceNotification, this,
            &TarnixDeviceManage::displayDeviceNotification);
    connect(source, &TarnixDevice::removeDeviceNotification, this,
            &TarnixDeviceManage::removeDeviceNotification);
    // The config is a QObject of its own, so `shutdownDevice` has to disconnect it separately from
    // the device.
    connect(device->config(), &ConfigManager::DeviceStateChanged, this, [this, serial](int state) {
        if (state == deviceState::kOffline)
            emit signalDisconnectTarnixDevice(serial);
    });

    connect(source, &TarnixDevice::deletionStarted, this, [this, serial](std::chrono::milliseconds timeout) {
        emit signalDisplayUnplugDeviceDialog(false);
        m_pendingFlow->beginDeleteDeviceFlow(serial, timeout);
    });
    connect(source, &TarnixDevice::factoryResetStarted, this,
            [this, serial] { m_pendingFlow->beginFactoryResetFlow(serial); });
    connect(source, &TarnixDevice::factoryResetAbandoned, this,
            [this, serial] { m_pendingFlow->cancelPendingFlow(serial); });
    m_devices.append(device);
}

void TarnixDeviceManage::connectStick(const QSharedPointer<UsbIo>& usbIo, bool quiet)
{
    QSharedPointer<TarnixDevice> device = findDevice(usbIo->serial());
    if (device) {
        device->connectDevice(usbIo, quiet);
    } else {
        device = QSharedPointer<TarnixDevice>::create(usbIo);
        addDevice(device);
    }
    // Sent after `addDevice`, so that receivers already find a new device in `devices()`.
    emit signalConnectTarnixDevice(device);
}

void TarnixDeviceManage::disconnectStick(const QSharedPointer<UsbIo>& usbIo)
{
    const QString serial = usbIo->serial();
    const QSharedPointer<TarnixDevice> device = findDevice(serial);
    if (!device) {
        qWarning() << " disconnect occur but don't known which one";
        logDeviceList();
        return;
    }
    // Links are compared by identity, not by serial. A device without a link passes on to the
    // steps below.
    if (device->usbIo() && device->usbIo() != usbIo)
        return; // the stick is back already, on a newer link

    // Read before `disconnectDevice`, which ends the session that these two conditions ask about.
    const os_form* window = device->devicePage();
    const bool windowLost = window && (window->isVisible() || device->isOsTransferStarted());
    device->disconnectDevice(false);
    // A booting device is expected back: it stays listed even when unbound, so that `findDevice`
    // meets it again under the same serial, and nobody is told of a loss.
    if (device->booting())
        return;

    if (windowLost)
        emit signalDeviceWindowLost(device->config()->getDeviceName());

    emit signalDisconnectTarnixDevice(serial);
    // A bound device stays in the list for its next arrival. An unbound one exists only while
    // attached, so it is announced as deleted and shut down.
    if (!device->bound()) {
        emit signalTarnixDeviceDeleted(serial);
        shutdownDevice(device);
    }
}

void TarnixDeviceManage::onDeviceBound(const QString& serial)
{
    if (m_boundDeviceIds.contains(serial))
        return;
    m_boundDeviceIds.append(serial);
    saveBoundDevices();
}

void TarnixDeviceManage::onDeviceUnbound(const QString& serial)
{
    // Only the stored binding goes; the device itself stays in `m_devices` until its stick is
    // pulled or it is deleted.
    m_boundDeviceIds.removeAll(serial);
    saveBoundDevices();
}

void TarnixDeviceManage::onDeviceDeleted(const QString& serial)
{
    emit signalTarnixDeviceDeleted(serial);
    // `serial` may refer to a member of the sending device. It stays valid for the lines below
    // because `shutdownDevice` moves the device to the second list instead of releasing it.
    if (const auto device = findDevice(serial))
        shutdownDevice(device);
    m_boundDeviceIds.removeAll(serial);
    saveBoundDevices();
}

void TarnixDeviceManage::saveBoundDevices() const
{
    AppSettings::setValue(kBoundDevicesKey, m_boundDeviceIds);
}

void TarnixDeviceManage::logDeviceList() const
{
    qInfo() << "Tarn Os Device List:";
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        qInfo().noquote() << u"Tarnix[%1] { devType: %2}"_s.arg(i).arg(
            listedKindName(m_devices[i]->devType()));
}

void TarnixDeviceManage::shutdownDevice(QSharedPointer<TarnixDevice> device)
{
    // Makes a repeated call harmless: a device that is already shutting down is no longer in
    // `m_devices`. The parameter is a copy, as a reference to the list's own entry would dangle
    // after the removal.
    if (!m_devices.removeOne(device))
        return;
    // Has to precede the connection below, which it would cut as well.
    device->disconnect(this);
    device->config()->disconnect(this);
    m_shuttingDownDevices.append(device);

    // Connected before `beginShutdown`, so that an immediate finish is not missed. Queued delivery
    // keeps the device from being destroyed inside its own signal, and the raw pointer avoids
    // holding it through its own connection.
    connect(
        device.data(), &TarnixDevice::shutdownFinished, this,
        [this, finished = device.data()] { onDeviceShutdownFinished(finished); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    device->beginShutdown();
    qInfo() << "dev mng begin async tarnix dev shutdown";
}

void TarnixDeviceManage::onDeviceShutdownFinished(const TarnixDevice* device)
{
    // The pointer is used only as a key to compare with, never dereferenced.
    const auto found = std::ranges::find(m_shuttingDownDevices, device, &QSharedPointer<TarnixDevice>::data);
    if (found != m_shuttingDownDevices.end()) {
        // Taken out first, so that the list is whole when the device's destructor runs.
        m_shuttingDownDevices.takeAt(found - m_shuttingDownDevices.begin());
        qInfo() << "dev mng completed async tarnix dev shutdown";
    }
    checkAllDevicesShutdown();
}

void TarnixDeviceManage::checkAllDevicesShutdown()
{
    if (!isShutdownComplete())
        return;
    // Queued, so that a caller of `beginShutdown` gets the answer after the call has returned,
    // even when there was nothing to shut down.
    QMetaObject::invokeMethod(this, &TarnixDeviceManage::allDevicesShutdownFinished, Qt::QueuedConnection);
}

/// Once true it stays true, as no stick is accepted during a shutdown.
bool TarnixDeviceManage::isShutdownComplete() const
{
    return m_shutdownAllRequested && m_devices.isEmpty() && m_shuttingDownDevices.isEmpty();
}
