#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct libusb_context;
struct libusb_device;

/// A vendor and product id under which a stick shows up.
struct UsbId {
    quint16 vendor = 0;
    quint16 product = 0;

    /// Reads the form that `lsusb` prints: "1209:0001".
    static std::optional<UsbId> parse(const QString& text);
    bool operator==(const UsbId&) const = default;
};

/// Where a device sits on the host. It gets a new address each time it enumerates.
struct UsbLocation {
    int bus = 0;
    int address = 0;

    QString toString() const;
    auto operator<=>(const UsbLocation&) const = default;
};

/// An attached device that has not been opened. It keeps the library's context alive.
struct UsbDevice {
    UsbLocation location;
    std::shared_ptr<libusb_device> native;
};

/// The USB library's context. May be used from any thread.
class UsbContext {
public:
    /// Throws `UsbError` where the system has no USB.
    UsbContext();

    /// Throws `UsbError`.
    std::vector<UsbDevice> findDevices(const QList<UsbId>& ids) const;
    libusb_context* native() const { return m_context.get(); }

private:
    std::shared_ptr<libusb_context> m_context;
};
