#pragma once

#include "device/link/usb_cmd_router.h"

#include <atomic>
#include <memory>
#include <mutex>

/// Puts responses together from the pieces in which they are read, and routes them.
/// A response is one USB transfer, so however wrong one is, the next starts cleanly.
/// Used by one thread at a time.
class ResponseAssembler {
public:
    static constexpr size_t kMaxHeldBytes = 128 * 1024 * 1024;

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
    /// True while the responses handed out and not yet let go of fill `kMaxHeldBytes`. Reading no more
    /// until then makes the stick wait, and bounds every event queue that they pass through.
    bool isCongested() const { return *m_heldBytes >= kMaxHeldBytes; }

private:
    void begin(std::span<const uint8_t> firstPiece);
    QSharedPointer<bytes> allocate(size_t capacity) const;
    size_t capacityFor(CmdRespType type) const;
    size_t announcedSize() const;
    const char* fault() const;

    /// Buffers that their last holder let go of, kept for the next responses: a fresh one would be
    /// zeroed and faulted in page by page, at the line rate.
    struct Spares {
        static constexpr size_t kMaxBytes = 4 * 1024 * 1024;
        std::mutex mutex;
        std::vector<std::unique_ptr<bytes>> buffers;
        size_t keptBytes = 0;
    };

    QSharedPointer<UsbCmdRouter> m_router;
    std::map<CmdRespType, size_t> m_capacities;
    bytes m_scratch;
    std::shared_ptr<std::atomic_size_t> m_heldBytes = std::make_shared<std::atomic_size_t>(0);
    std::shared_ptr<Spares> m_spares = std::make_shared<Spares>();

    std::optional<UsbCommand::ResponseHeader> m_header;
    std::optional<CmdRespType> m_type;
    QSharedPointer<bytes> m_message; ///< Null while a response is being read only to be dropped.
    size_t m_received = 0;
};
