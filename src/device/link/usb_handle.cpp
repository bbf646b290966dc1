#include "device/link/usb_handle.h"

#include <QScopeGuard>

#include <libusb.h>

#include <array>

namespace {

constexpr uint8_t kScsiSubclass = 0x06;
constexpr uint8_t kBulkOnlyProtocol = 0x50;
constexpr uint8_t kClassRequestToInterface = uint8_t(LIBUSB_REQUEST_TYPE_CLASS) | LIBUSB_RECIPIENT_INTERFACE;

/// To the library, a time-out of 0 means none at all.
unsigned toLibusb(UsbHandle::Timeout timeout)
{
    return unsigned(std::max<qint64>(timeout.count(), 1));
}

const libusb_endpoint_descriptor* findEndpoint(const libusb_interface_descriptor& setting, int type,
                                               int direction)
{
    for (const libusb_endpoint_descriptor& endpoint : std::span(setting.endpoint, setting.bNumEndpoints)) {
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == type
            && (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == direction
            && endpoint.wMaxPacketSize > 0)
            return &endpoint;
    }
    return nullptr;
}

DeviceKind kindOf(const libusb_interface_descriptor& setting, bool hasStatusEndpoint)
{
    if (setting.bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC && hasStatusEndpoint)
        return DeviceKind::OsMode;
    const bool isStorage = setting.bInterfaceClass == LIBUSB_CLASS_MASS_STORAGE
                           && setting.bInterfaceSubClass == kScsiSubclass
                           && setting.bInterfaceProtocol == kBulkOnlyProtocol;
    return isStorage ? DeviceKind::MassStorage : DeviceKind::Unknown;
}

} // namespace

UsbHandle::UsbHandle(const UsbDevice& device, std::function<void()> onGone)
    : m_device(device.native)
    , m_onGone(std::move(onGone))
    , m_interface(findInterface(m_device.get()))
{
    libusb_device_handle* handle = nullptr;
    throwIfFailed(usbStatusFromLibusb(libusb_open(m_device.get(), &handle)), "open");
    m_handle.reset(handle);
    if (kind() == DeviceKind::Unknown)
        return;

    // The kernel's storage driver takes the stick as soon as it sees it, and gets it back on release.
    libusb_set_auto_detach_kernel_driver(handle, true);
    throwIfFailed(usbStatusFromLibusb(libusb_claim_interface(handle, m_interface.number)),
                  "claim the interface, which another program may be using");
}

UsbHandle::~UsbHandle()
{
    if (kind() != DeviceKind::Unknown)
        libusb_release_interface(m_handle.get(), m_interface.number);
}

void UsbHandle::Closer::operator()(libusb_device_handle* handle) const
{
    libusb_close(handle);
}

UsbHandle::Interface UsbHandle::findInterface(libusb_device* device)
{
    libusb_config_descriptor* configuration = nullptr;
    const int result = libusb_get_active_config_descriptor(device, &configuration);
    if (result == LIBUSB_ERROR_NOT_FOUND)
        return {};
    throwIfFailed(usbStatusFromLibusb(result), "read the configuration");
    const auto freeConfiguration = qScopeGuard([=] { libusb_free_config_descriptor(configuration); });

    Interface best;
    for (const libusb_interface& interface :
         std::span(configuration->interface, configuration->bNumInterfaces)) {
        if (interface.num_altsetting == 0)
            continue;
        const libusb_interface_descriptor& setting = *interface.altsetting;
        const auto* out = findEndpoint(setting, LIBUSB_TRANSFER_TYPE_BULK, LIBUSB_ENDPOINT_OUT);
        const auto* in = findEndpoint(setting, LIBUSB_TRANSFER_TYPE_BULK, LIBUSB_ENDPOINT_IN);
        const auto* status = findEndpoint(setting, LIBUSB_TRANSFER_TYPE_INTERRUPT, LIBUSB_ENDPOINT_IN);
        const DeviceKind kind = kindOf(setting, status != nullptr);
        // A running stick may offer storage as well; its command channel is what counts.
        if (!out || !in || kind <= best.kind)
            continue;
        best = {.kind = kind,
                .number = setting.bInterfaceNumber,
                .bulkOut = out->bEndpointAddress,
                .bulkIn = in->bEndpointAddress,
                .interruptIn = status ? status->bEndpointAddress : uint8_t(0),
                .packetSize = in->wMaxPacketSize};
    }
    return best;
}

int UsbHandle::speed() const
{
    return libusb_get_device_speed(m_device.get());
}

QString UsbHandle::readSerial() const
{
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(m_device.get(), &descriptor);
    if (descriptor.iSerialNumber == 0)
        return {};
    std::array<unsigned char, 256> text{};
    const int size = libusb_get_string_descriptor_ascii(m_handle.get(), descriptor.iSerialNumber, text.data(),
                                                        text.size());
    throwIfFailed(toStatus(size), "read the serial");
    return QString::fromLatin1(QByteArrayView(text.data(), size));
}

UsbTransfer UsbHandle::writeBulk(std::span<const uint8_t> data, Timeout timeout)
{
    int size = 0;
    const int result
        = libusb_bulk_transfer(m_handle.get(), m_interface.bulkOut, const_cast<uint8_t*>(data.data()),
                               int(data.size()), &size, toLibusb(timeout));
    return finishTransfer(m_interface.bulkOut, result, size);
}

UsbTransfer UsbHandle::readBulk(std::span<uint8_t> buffer, Timeout timeout)
{
    int size = 0;
    const int result = libusb_bulk_transfer(m_handle.get(), m_interface.bulkIn, buffer.data(),
                                            int(buffer.size()), &size, toLibusb(timeout));
    return finishTransfer(m_interface.bulkIn, result, size);
}

UsbTransfer UsbHandle::readInterrupt(std::span<uint8_t> buffer, Timeout timeout)
{
    int size = 0;
    const int result = libusb_interrupt_transfer(m_handle.get(), m_interface.interruptIn, buffer.data(),
                                                 int(buffer.size()), &size, toLibusb(timeout));
    return finishTransfer(m_interface.interruptIn, result, size);
}

UsbStatus UsbHandle::resetInterface(uint8_t request, Timeout timeout)
{
    const UsbStatus status
        = toStatus(libusb_control_transfer(m_handle.get(), kClassRequestToInterface, request, 0,
                                           uint16_t(m_interface.number), nullptr, 0, toLibusb(timeout)));
    if (status != UsbStatus::Ok)
        return status;
    libusb_clear_halt(m_handle.get(), m_interface.bulkIn);
    return toStatus(libusb_clear_halt(m_handle.get(), m_interface.bulkOut));
}

UsbTransfer UsbHandle::finishTransfer(uint8_t endpoint, int result, int size)
{
    if (result == LIBUSB_ERROR_PIPE
        && toStatus(libusb_clear_halt(m_handle.get(), endpoint)) == UsbStatus::Gone)
        return {UsbStatus::Gone, size_t(size)};
    return {toStatus(result), size_t(size)};
}

UsbStatus UsbHandle::toStatus(int result) const
{
    const UsbStatus status = usbStatusFromLibusb(result);
    if (status == UsbStatus::Gone)
        m_onGone();
    return status;
}
