#include "device/link/response_assembler.h"

#include "device/link/usb_io.h"

namespace {

constexpr size_t kScratchSize = 32 * kUsbPacketMultiple;
/// For the commands that have no buffer of their own.
constexpr size_t kDefaultCapacity = 4096;
constexpr char kUnexpected[] = "no request waits for it";
constexpr char kTooLarge[] = "too large for its command";

/// Whole packets, and more than `size`, so that the read which fills it also sees the transfer end.
constexpr size_t roomFor(size_t size)
{
    return (size / kUsbPacketMultiple + 1) * kUsbPacketMultiple;
}

} // namespace

ResponseAssembler::ResponseAssembler(QSharedPointer<UsbCmdRouter> router)
    : m_router(std::move(router))
    , m_scratch(kScratchSize)
{
}

std::span<uint8_t> ResponseAssembler::room()
{
    if (!m_message)
        return m_scratch;
    const size_t size = roomFor(announcedSize() - m_received);
    // Never shrunk on the way, so that what a reused buffer held is not zeroed again.
    if (m_message->size() < m_received + size)
        m_message->resize(m_received + size);
    return std::span(*m_message).subspan(m_received, size);
}

void ResponseAssembler::add(size_t size)
{
    if (m_received == 0 && size > 0)
        begin(std::span(m_scratch).first(size));
    m_received += size;
    if (m_received > announcedSize())
        m_message.reset();
}

void ResponseAssembler::begin(std::span<const uint8_t> firstPiece)
{
    m_header = UsbCommand::readHeader(firstPiece);
    m_type = m_header ? m_router->registeredType(m_header->sequence) : std::nullopt;
    if (!m_type || m_header->payloadSize > capacityFor(*m_type))
        return;
    m_message = allocate(announcedSize() + kUsbPacketMultiple);
    if (m_message->size() < firstPiece.size())
        m_message->resize(firstPiece.size());
    std::ranges::copy(firstPiece, m_message->begin());
    m_router->announce(*m_header);
}

QSharedPointer<bytes> ResponseAssembler::allocate(size_t capacity) const
{
    std::unique_ptr<bytes> buffer;
    {
        const std::lock_guard lock(m_spares->mutex);
        auto& spares = m_spares->buffers;
        // The smallest that fits, so that a small response does not hold a large buffer.
        auto fits = spares.end();
        for (auto spare = spares.begin(); spare != spares.end(); ++spare) {
            if ((*spare)->capacity() >= capacity
                && (fits == spares.end() || (*spare)->capacity() < (*fits)->capacity()))
                fits = spare;
        }
        if (fits != spares.end()) {
            buffer = std::move(*fits);
            spares.erase(fits);
            m_spares->keptBytes -= buffer->capacity();
        }
    }
    if (!buffer)
        buffer = std::make_unique<bytes>();
    buffer->reserve(capacity);

    *m_heldBytes += capacity;
    const auto release = [held = m_heldBytes, spares = m_spares, capacity](bytes* released) {
        std::unique_ptr<bytes> buffer(released);
        *held -= capacity;
        const std::lock_guard lock(spares->mutex);
        if (spares->keptBytes + buffer->capacity() <= Spares::kMaxBytes) {
            spares->keptBytes += buffer->capacity();
            spares->buffers.push_back(std::move(buffer));
        }
    };
    return QSharedPointer<bytes>(buffer.release(), release);
}

void ResponseAssembler::finish()
{
    if (m_received == 0)
        return;
    const char* problem = fault();
    if (problem)
        m_message.reset();
    else
        m_message->resize(m_received);

    // Whoever waits for a damaged response is told so, or a stream of single reads would end here.
    const bool wasAwaited = m_header && m_router->dispatch({m_header->sequence, m_header->status, m_message});
    if (problem == kTooLarge) // whatever the stick packed into it, the log is all that says why it is lost
        qWarning("Dropped a response of %zu bytes: %s %d, whose payload may be %zu bytes at most", m_received,
                 problem, int(*m_type), capacityFor(*m_type));
    else if (problem || !wasAwaited)
        qWarning("Dropped a response of %zu bytes: %s", m_received, problem ? problem : kUnexpected);

    m_header.reset();
    m_message.reset();
    m_received = 0;
}

bool ResponseAssembler::isComplete() const
{
    return m_header && m_received == announcedSize();
}

size_t ResponseAssembler::capacityFor(CmdRespType type) const
{
    const auto registered = m_capacities.find(type);
    return registered == m_capacities.end() ? kDefaultCapacity : registered->second;
}

size_t ResponseAssembler::announcedSize() const
{
    return m_header ? UsbCommand::kResponseHeaderSize + m_header->payloadSize : 0;
}

const char* ResponseAssembler::fault() const
{
    if (!m_header)
        return "shorter than a header";
    if (!m_type)
        return kUnexpected;
    if (m_received != announcedSize())
        return m_received < announcedSize() ? "shorter than its header says" : "longer than its header says";
    return m_message ? nullptr : kTooLarge;
}
