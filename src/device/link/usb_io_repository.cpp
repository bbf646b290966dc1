#include "device/link/usb_io_repository.h"

#include "core/product_settings.h"
#include "device/link/device_change_notifier.h"

#include <QDebug>

#include <algorithm>

using namespace std::chrono_literals;

QList<UsbId> productUsbIds()
{
    QList<UsbId> ids;
    try {
        for (const QString& text : ProductSettings::require("usb/ids").split(',')) {
            if (const std::optional<UsbId> id = UsbId::parse(text))
                ids += *id;
            else
                qWarning() << "Ignoring a USB id in product.ini that is not of the form 1209:0001:" << text;
        }
    } catch (const MissingProductSetting& missing) {
        qWarning("No stick can be found: %s", missing.what());
    }
    return ids;
}

UsbIoRepository::UsbIoRepository(QObject* parent)
    : UsbIoRepository(productUsbIds(), parent)
{
}

UsbIoRepository::UsbIoRepository(QList<UsbId> ids, QObject* parent)
    : QObject(parent)
    , m_ids(std::move(ids))
{
    m_opener.setMaxThreadCount(1);
    m_opener.setExpiryTimeout(0);
    m_scanTimer.setSingleShot(true);
    m_scanTimer.setTimerType(Qt::PreciseTimer);
    // Queued, as a timer does not fire again while its own slot waits in a dialog.
    connect(&m_scanTimer, &QTimer::timeout, this, &UsbIoRepository::scan, Qt::QueuedConnection);
    startHotplugMonitoring();
}

UsbIoRepository::~UsbIoRepository()
{
    m_opener.clear();
    m_opener.waitForDone();
}

void UsbIoRepository::scheduleFirstScan(bool quiet)
{
    m_nextScanIsQuiet = quiet;
    requestRescan();
}

void UsbIoRepository::requestRescan()
{
    scheduleScan(m_delays.arrival);
}

void UsbIoRepository::holdScans()
{
    m_scansHeld = true;
}

void UsbIoRepository::resumeScans()
{
    m_scansHeld = false;
    if (std::exchange(m_scanWaits, false))
        scheduleScan(0ms);
}

void UsbIoRepository::startHotplugMonitoring()
{
    if (m_notifier || m_ids.isEmpty())
        return;
    try {
        if (!m_context)
            m_context.emplace();
    } catch (const UsbError& error) {
        qWarning("No stick can be found: %s", error.what());
        return;
    }
    m_notifier = std::make_unique<DeviceChangeNotifier>(*m_context, m_ids);
    connect(m_notifier.get(), &DeviceChangeNotifier::deviceArrived, this, &UsbIoRepository::requestRescan,
            Qt::QueuedConnection);
    connect(
        m_notifier.get(), &DeviceChangeNotifier::deviceRemoved, this,
        [this] { scheduleScan(m_delays.removal); }, Qt::QueuedConnection);
}

void UsbIoRepository::stopHotplugMonitoring()
{
    m_scanTimer.stop();
    m_notifier.reset();
    m_opener.clear();
    for (const QSharedPointer<UsbIo>& usbIo : forgetAllBut({}))
        onUsbIoRemoved(usbIo);
}

void UsbIoRepository::onUsbIoAdded(QSharedPointer<UsbIo>, bool) {}

void UsbIoRepository::onUsbIoRemoved(QSharedPointer<UsbIo>) {}

void UsbIoRepository::scheduleScan(std::chrono::milliseconds delay)
{
    const bool dueSooner = m_scanTimer.isActive() && m_scanTimer.remainingTimeAsDuration() <= delay;
    if (m_notifier && !dueSooner)
        m_scanTimer.start(delay);
}

void UsbIoRepository::scan()
{
    if (!m_notifier)
        return;
    if (m_scansHeld) {
        m_scanWaits = true;
        return;
    }
    std::vector<UsbDevice> attached;
    try {
        attached = m_context->findDevices(m_ids);
    } catch (const UsbError& error) {
        qWarning("USB scan failed: %s", error.what());
        scheduleScan(m_delays.failedOpen);
        return;
    }

    const bool quiet = std::exchange(m_nextScanIsQuiet, false);
    const quint64 scan = ++m_scans;
    for (const QSharedPointer<UsbIo>& usbIo : forgetAllBut(attached))
        onUsbIoRemoved(usbIo);
    // A hook may have stopped the monitoring, or shown a dialog for so long that this list is stale.
    if (!m_notifier || scan != m_scans)
        return;
    for (const UsbDevice& device : attached)
        beginOpen(device, quiet);
}

std::vector<QSharedPointer<UsbIo>> UsbIoRepository::forgetAllBut(const std::vector<UsbDevice>& attached)
{
    std::vector<QSharedPointer<UsbIo>> gone;
    std::erase_if(m_entries, [&](const auto& item) {
        const auto& [location, entry] = item;
        const bool isListed = std::ranges::find(attached, location, &UsbDevice::location) != attached.end();
        if (isListed && !(entry.usbIo && entry.usbIo->isInvalidated()))
            return false;
        if (entry.usbIo)
            gone.push_back(entry.usbIo);
        return true;
    });
    return gone;
}

void UsbIoRepository::beginOpen(const UsbDevice& device, bool quiet)
{
    Entry& entry = m_entries[device.location];
    if (!std::exchange(entry.shouldOpen, false))
        return;
    entry.scan = m_scans;
    m_opener.start([this, device, quiet, scan = m_scans] {
        QMetaObject::invokeMethod(
            this, [=, this, result = tryOpen(device)] { finishOpen(device.location, scan, result, quiet); });
    });
}

UsbIoRepository::OpenResult UsbIoRepository::tryOpen(const UsbDevice& device)
{
    try {
        return {.usbIo = UsbIo::open(device)};
    } catch (const UsbError& error) {
        return {.failure = error.what(), .worthRetrying = true};
    } catch (const std::invalid_argument& error) {
        return {.failure = error.what()};
    }
}

void UsbIoRepository::finishOpen(UsbLocation location, quint64 scan, const OpenResult& result, bool quiet)
{
    const auto found = m_entries.find(location);
    if (found == m_entries.end() || found->second.scan != scan)
        return;
    Entry& entry = found->second;

    if (!result.usbIo) {
        if (std::exchange(entry.lastFailure, result.failure) != result.failure)
            qWarning("Cannot use the stick at %s: %s", qPrintable(location.toString()),
                     qPrintable(result.failure));
        entry.shouldOpen = result.worthRetrying;
        if (result.worthRetrying)
            scheduleScan(m_delays.failedOpen);
        return;
    }

    entry.usbIo = result.usbIo;
    connect(
        result.usbIo.get(), &UsbIo::handleInvalidated, this, [this] { scheduleScan(0ms); },
        Qt::QueuedConnection);
    onUsbIoAdded(result.usbIo, quiet);
}
