#pragma once

#include "core/bytes.h"
#include "device/link/usb_handle.h"

/// The vendor-specific INQUIRY pages of a stick in mass-storage mode. Provisional.
enum class VendorPage : uint8_t { Sn = 0xC0, Sku = 0xC1, UncleanShutdown = 0xC2, OsUpdateStarted = 0xC3 };

/// SCSI commands over the mass-storage bulk-only transport. Every operation throws `UsbError`, and
/// leaves the transport ready for the next. One thread at a time.
class MassStorage {
public:
    MassStorage(UsbHandle& handle, UsbHandle::Timeout timeout);

    /// Nothing if the stick has no such page.
    std::optional<QString> readVendorPage(VendorPage page);
    void securityProtocolOut(bytes message);
    bytes securityProtocolIn();

private:
    enum class Direction : uint8_t { Out = 0x00, In = 0x80 };
    struct Command {
        bytes block;
        Direction direction;
        bytes data; ///< What to send, or room for what to receive.
    };

    /// The data received, or nothing if the stick failed the command.
    std::optional<bytes> execute(Command command);
    bytes executeOrThrow(const Command& command, const char* name);
    void sendCommand(const Command& command, uint32_t tag);
    size_t moveData(Command& command);
    bool readVerdict(uint32_t tag);
    uint8_t readSenseKey();

    UsbHandle& m_handle;
    UsbHandle::Timeout m_timeout;
};
