#include "device/link/usb_io.h"

#include "core/shown_text.h"
#include "device/link/mass_storage.h"

#include <algorithm>
#include <array>
#include <mutex>

using namespace std::chrono_literals;

namespace {

constexpr auto kVendorPageTimeout = 2000ms;
/// A large request is written in pieces, each with the whole time-out, so that a slow line can finish it.
constexpr size_t kMaxWritePiece = 1024 * kUsbPacketMultiple;

/// The serial becomes a settings group and part of file names.
bool isUsableSerial(const QString& serial)
{
    const auto isForbidden
        = [](QChar c) { return c == '/' || c == '\\' || c.category() == QChar::Other_Control; };
    return !serial.isEmpty() && serial != "." && serial != ".." && std::ranges::none_of(serial, isForbidden);
}

} // namespace

QSharedPointer<UsbIo> UsbIo::open(const UsbDevice& device)
{
    QSharedPointer<UsbIo> usbIo(new UsbIo(device));
    usbIo->moveToThread(nullptr);
    return usbIo;
}

UsbIo::UsbIo(const UsbDevice& device)
    : m_handle(device, [this] { invalidate(); })
    , m_serial(m_handle.readSerial())
{
    if (!isUsableSerial(m_serial))
        throw std::invalid_argument("its serial is empty, or holds a separator or a control character");
    if (kind() == DeviceKind::MassStorage)
        readVendorPages();
}

void UsbIo::readVendorPages()
{
    MassStorage storage(m_handle, kVendorPageTimeout);
    const auto isClear = [&](VendorPage page) {
        const QString flag = storage.readVendorPage(page).value_or(QString());
        return flag.isEmpty() || flag.startsWith('0');
    };
    m_sn = storage.readVendorPage(VendorPage::Sn).value_or(QString());
    // The model is shown, and names the device until the user does.
    m_sku = shownLine(storage.readVendorPage(VendorPage::Sku).value_or(QString()));
    m_normalShutdown = isClear(VendorPage::UncleanShutdown);
    m_normalBoot = isClear(VendorPage::OsUpdateStarted);
}

QString UsbIo::kindName() const
{
    switch (kind()) {
    case DeviceKind::MassStorage:
        return "MassStorage";
    case DeviceKind::OsMode:
        return "Vorda";
    case DeviceKind::Unknown:
        break;
    }
    return "Unknown USB";
}

QString UsbIo::getSN() const
{
    const QMutexLocker lock(&m_identityMutex);
    return m_sn;
}

QString UsbIo::getSKU() const
{
    const QMutexLocker lock(&m_identityMutex);
    return m_sku;
}

void UsbIo::setSN(const QString& sn)
{
    const QMutexLocker lock(&m_identityMutex);
    m_sn = sn;
}

void UsbIo::setSKU(const QString& sku)
{
    const QMutexLocker lock(&m_identityMutex);
    m_sku = sku;
}

bytes UsbIo::exchange(const bytes& message, Timeout timeout)
{
    if (kind() != DeviceKind::MassStorage)
        throw UsbError(UsbStatus::Failed, "the stick is not in mass-storage mode");
    const QMutexLocker lock(&m_exchangeMutex);
    MassStorage storage(m_handle, timeout);
    storage.securityProtocolOut(message);
    return storage.securityProtocolIn();
}

UsbStatus UsbIo::writeRequest(std::span<const uint8_t> packet)
{
    if (kind() != DeviceKind::OsMode)
        return UsbStatus::Failed;
    if (!m_exchangeMutex.tryLock(int(m_writeTimeout.load().count())))
        return UsbStatus::TimedOut;
    const std::lock_guard lock(m_exchangeMutex, std::adopt_lock);
    return writeLocked(packet);
}

std::optional<UsbStatus> UsbIo::writeRequestUnlessBusy(std::span<const uint8_t> packet)
{
    if (kind() != DeviceKind::OsMode)
        return UsbStatus::Failed;
    if (!m_exchangeMutex.tryLock())
        return std::nullopt;
    const std::lock_guard lock(m_exchangeMutex, std::adopt_lock);
    return writeLocked(packet);
}

UsbStatus UsbIo::writeLocked(std::span<const uint8_t> packet)
{
    // What is left of a request that broke off must not run into this one.
    if (const UsbStatus status = endOpenTransfer(); status != UsbStatus::Ok)
        return status;
    while (!packet.empty()) {
        const auto piece = packet.first(std::min(packet.size(), kMaxWritePiece));
        const UsbTransfer transfer = m_handle.writeBulk(piece, m_writeTimeout);
        if (transfer.size > 0)
            m_transferOpen = transfer.size % m_handle.packetSize() == 0;
        if (transfer.status != UsbStatus::Ok)
            return transfer.status;
        packet = packet.subspan(piece.size());
    }
    return endOpenTransfer();
}

UsbStatus UsbIo::endOpenTransfer()
{
    if (!m_transferOpen)
        return UsbStatus::Ok;
    const UsbStatus status = m_handle.writeBulk({}, m_writeTimeout).status;
    m_transferOpen = status != UsbStatus::Ok;
    return status;
}

UsbIo::ResponsePiece UsbIo::readResponse(std::span<uint8_t> buffer, Timeout timeout)
{
    if (kind() != DeviceKind::OsMode)
        return {{UsbStatus::Failed}};
    const UsbTransfer transfer = m_handle.readBulk(buffer, timeout);
    const bool endedEarly = transfer.status == UsbStatus::Ok && transfer.size < buffer.size();
    return {transfer, endedEarly || transfer.size % m_handle.packetSize() != 0};
}

std::optional<uint8_t> UsbIo::readStatusByte(Timeout timeout)
{
    if (kind() != DeviceKind::OsMode)
        return std::nullopt;
    std::array<uint8_t, 1> status{};
    return m_handle.readInterrupt(status, timeout).size == status.size() ? std::optional(status[0])
                                                                         : std::nullopt;
}

void UsbIo::invalidate()
{
    if (!m_invalidated.exchange(true))
        emit handleInvalidated();
}
