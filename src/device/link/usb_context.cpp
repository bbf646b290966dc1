#include "device/link/usb_context.h"

#include "device/link/usb_error.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <libusb.h>

#include <span>

std::optional<UsbId> UsbId::parse(const QString& text)
{
    static const QRegularExpression form(R"(^\s*([[:xdigit:]]{4}):([[:xdigit:]]{4})\s*$)");
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return UsbId{match.captured(1).toUShort(nullptr, 16), match.captured(2).toUShort(nullptr, 16)};
}

QString UsbLocation::toString() const
{
    return QString("bus %1 device %2").arg(bus).arg(address);
}

UsbContext::UsbContext()
{
    libusb_context* context = nullptr;
    throwIfFailed(usbStatusFromLibusb(libusb_init(&context)), "start the USB library");
    m_context.reset(context, libusb_exit);
}

std::vector<UsbDevice> UsbContext::findDevices(const QList<UsbId>& ids) const
{
    libusb_device** list = nullptr;
    const auto count = int(libusb_get_device_list(native(), &list));
    throwIfFailed(usbStatusFromLibusb(count), "list USB devices");
    const auto freeList = qScopeGuard([list] { libusb_free_device_list(list, true); });

    const auto release = [context = m_context](libusb_device* device) { libusb_unref_device(device); };
    std::vector<UsbDevice> found;
    for (libusb_device* device : std::span(list, size_t(count))) {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(device, &descriptor);
        if (!ids.contains(UsbId{descriptor.idVendor, descriptor.idProduct}))
            continue;
        const UsbLocation location{libusb_get_bus_number(device), libusb_get_device_address(device)};
        found.push_back({location, {libusb_ref_device(device), release}});
    }
    return found;
}
