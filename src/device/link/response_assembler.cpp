#include "device/link/response_assembler.h"

#include "device/link/usb_io.h"

namespace {

constexpr size_t kScratchSize = 32 * kUsbPacketMultiple;
/// For the commands that have no buffer of their own.
constexpr size_t kDefaultCapacity = 4096;
constexpr char kUnexpected[] = "no request waits for it";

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
    m_message->resize(m_received + size);
    return std::span(*m_message).last(size);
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
    m_message->assign(firstPiece.begin(), firstPiece.end());
    m_router->announce(*m_header);
}

QSharedPointer<bytes> ResponseAssembler::allocate(size_t capacity) const
{
    *m_heldBytes += capacity;
    const QSharedPointer<bytes> message(new bytes, [held = m_heldBytes, capacity](const bytes* released) {
        delete released;
        *held -= capacity;
    });
    message->reserve(capacity);
    return message;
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
    if (problem || !wasAwaited)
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
    return m_message ? nullptr : "too large for its command";
}
