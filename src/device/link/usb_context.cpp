#include "device/link/usb_context.h"

#include "device/link/usb_error.h"

#include <QScopeGuard>

#include <libusb.h>

#include <algorithm>
#include <span>

namespace {

constexpr qsizetype kIdDigits = 4;

/// Four hexadecimal digits, and nothing else.
std::optional<quint16> parseIdHalf(QStringView digits)
{
    const auto isHexDigit = [](QChar c) {
        const char16_t unit = c.toLower().unicode();
        return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f');
    };
    if (digits.size() != kIdDigits || !std::ranges::all_of(digits, isHexDigit))
        return std::nullopt;
    return digits.toUShort(nullptr, 16);
}

} // namespace

// Read by hand: the first regular expression would cost the idle program the pages of its library.
std::optional<UsbId> UsbId::parse(const QString& text)
{
    const QString id = text.trimmed();
    const qsizetype colon = id.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<quint16> vendor = parseIdHalf(QStringView(id).left(colon));
    const std::optional<quint16> product = parseIdHalf(QStringView(id).mid(colon + 1));
    if (!vendor || !product)
        return std::nullopt;
    return UsbId{*vendor, *product};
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
