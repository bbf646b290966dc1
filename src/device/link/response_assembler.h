#pragma once

#include "device/link/usb_cmd_router.h"

/// Puts responses together from the pieces in which they are read, and routes them.
/// A response is one USB transfer, so however wrong one is, the next starts cleanly.
/// Used by one thread at a time.
class ResponseAssembler {
public:
    explicit ResponseAssembler(QSharedPointer<UsbCmdRouter> router);

    void setCapacity(CmdRespType type, size_t capacity) { m_capacities[type] = capacity; }

    /// Where the next piece belongs: once its size is known, a response is read straight into place.
    std::span<uint8_t> room();
    /// `size` bytes have been read into `room()`.
    void add(size_t size);
    /// The transfer is over: routes the response, or logs and drops it.
    void finish();
    /// True when exactly the announced bytes have come.
    bool isComplete() const;

private:
    void begin(std::span<const uint8_t> firstPiece);
    size_t capacityFor(CmdRespType type) const;
    size_t announcedSize() const;
    const char* fault() const;

    QSharedPointer<UsbCmdRouter> m_router;
    std::map<CmdRespType, size_t> m_capacities;
    bytes m_scratch;

    std::optional<UsbCommand::ResponseHeader> m_header;
    std::optional<CmdRespType> m_type;
    QSharedPointer<bytes> m_message; ///< Null while a response is being read only to be dropped.
    size_t m_received = 0;
};
