#pragma once

#include "device/link/usb_context.h"
#include "device/link/usb_error.h"

#include <chrono>
#include <functional>
#include <span>

struct libusb_device_handle;

enum class DeviceKind { Unknown = 0, MassStorage = 1, OsMode = 2 };

/// How far one transfer came. Bytes may have moved although it failed.
struct UsbTransfer {
    UsbStatus status = UsbStatus::Ok;
    size_t size = 0;
};

/// An open device with its interface claimed. Every transfer has a time-out and clears a halt that
/// it meets. Different endpoints may be used from different threads at once.
class UsbHandle {
public:
    using Timeout = std::chrono::milliseconds;

    /// Throws `UsbError`. `onGone` runs on the thread of any transfer that finds the device gone.
    UsbHandle(const UsbDevice& device, std::function<void()> onGone);
    ~UsbHandle();
    Q_DISABLE_COPY_MOVE(UsbHandle)

    DeviceKind kind() const { return m_interface.kind; }
    int speed() const;
    QString readSerial() const;
    size_t packetSize() const { return m_interface.packetSize; }

    UsbTransfer writeBulk(std::span<const uint8_t> data, Timeout timeout);
    UsbTransfer readBulk(std::span<uint8_t> buffer, Timeout timeout);
    UsbTransfer readInterrupt(std::span<uint8_t> buffer, Timeout timeout);
    /// Sends a class request without data to the interface, then clears both bulk endpoints.
    UsbStatus resetInterface(uint8_t request, Timeout timeout);

private:
    struct Interface {
        DeviceKind kind = DeviceKind::Unknown;
        int number = 0;
        uint8_t bulkOut = 0;
        uint8_t bulkIn = 0;
        uint8_t interruptIn = 0;
        size_t packetSize = 0;
    };
    struct Closer {
        void operator()(libusb_device_handle* handle) const;
    };

    static Interface findInterface(libusb_device* device);
    UsbTransfer finishTransfer(uint8_t endpoint, int result, int size);
    UsbStatus toStatus(int result) const;

    std::shared_ptr<libusb_device> m_device;
    std::function<void()> m_onGone;
    Interface m_interface;
    std::unique_ptr<libusb_device_handle, Closer> m_handle;
};
