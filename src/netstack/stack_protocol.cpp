/*
 * Encodes the messages as frames with a size in front, and cuts a received stream of bytes back
 * into them. The append functions build a body and pass it to `appendFrame`; the parse functions
 * read the same fields in the same order through `parseWhole`. A user of `FrameReader` fills what
 * `space` returns, confirms it with `received` and calls `next` until it answers nothing.
 */
#include "netstack/stack_protocol.h"

#include <algorithm>

namespace stack_protocol {
namespace {

// Writes the lowest `size` bytes of `value`, lowest first: 0x1234 in two bytes becomes 34 12.
// Higher bytes are lost without notice.
void appendLittleEndian(PacketBytes& out, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

/// Little-endian fields from front to back, as the frames carry them.
class BodyReader {
public:
    explicit BodyReader(PacketView body)
        : m_body(body)
    {
    }

    uint32_t take(size_t size)
    {
        // `m_position` never passes the end, so the subtraction cannot wrap, as adding `size` to
        // the position could.
        if (size > m_body.size() - m_position)
            throw std::out_of_range("body ends early");
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= uint32_t(m_body[m_position + i]) << (8 * i);
        m_position += size;
        return value;
    }
    bool atEnd() const { return m_position == m_body.size(); }

private:
    PacketView m_body;
    size_t m_position = 0;
};

// Accepts a body only when `parse` consumes exactly all of it: running short throws and ends as
// nothing, and so do bytes left over. A `Start` is therefore 20 bytes, a `Forward` 12 and a
// `ForwardDone` 8.
template <typename Parse>
auto parseWhole(PacketView body, Parse parse) -> std::optional<decltype(parse(std::declval<BodyReader&>()))>
{
    try {
        BodyReader reader(body);
        auto value = parse(reader);
        if (!reader.atEnd())
            return std::nullopt;
        return value;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

} // namespace

void appendFrame(PacketBytes& out, Kind kind, PacketView body)
{
    // The size counts the kind but not itself: a body of 20 bytes is announced as 21 and takes 25
    // in `out`. `body` must not point into `out`, whose growth may move its bytes.
    appendLittleEndian(out, uint32_t(1 + body.size()), kSizeFieldSize);
    out.push_back(uint8_t(kind));
    out.insert(out.end(), body.begin(), body.end());
}

void appendStart(PacketBytes& out, const Start& start)
{
    PacketBytes body;
    for (const uint32_t field : {start.network, start.guest, start.netmask, start.host, start.mtu})
        appendLittleEndian(body, field, 4);
    appendFrame(out, Kind::Start, body);
}

void appendForward(PacketBytes& out, Kind kind, const Forward& forward)
{
    PacketBytes body;
    appendLittleEndian(body, forward.request, 4);
    appendLittleEndian(body, forward.hostAddress, 4);
    appendLittleEndian(body, forward.hostPort, 2);
    appendLittleEndian(body, forward.guestPort, 2);
    appendFrame(out, kind, body);
}

void appendForwardDone(PacketBytes& out, const ForwardDone& done)
{
    PacketBytes body;
    appendLittleEndian(body, done.request, 4);
    // A result of -1 travels as 0xFFFFFFFF, and the cast in `parseForwardDone` makes it -1 again.
    appendLittleEndian(body, uint32_t(done.result), 4);
    appendFrame(out, Kind::ForwardDone, body);
}

void appendLog(PacketBytes& out, const LogLine& line)
{
    PacketBytes body{uint8_t(line.level)};
    // A longer text is cut, because `parseLog` refuses a body with more than `kMaxLogLine` bytes
    // after the level.
    const size_t size = std::min(line.text.size(), kMaxLogLine);
    body.insert(body.end(), line.text.begin(), line.text.begin() + std::ptrdiff_t(size));
    appendFrame(out, Kind::Log, body);
}

std::optional<Start> parseStart(PacketView body)
{
    return parseWhole(body, [](BodyReader& reader) {
        Start start{};
        for (uint32_t* field : {&start.network, &start.guest, &start.netmask, &start.host, &start.mtu})
            *field = reader.take(4);
        return start;
    });
}

std::optional<Forward> parseForward(PacketView body)
{
    return parseWhole(body, [](BodyReader& reader) {
        Forward forward{};
        forward.request = reader.take(4);
        forward.hostAddress = reader.take(4);
        forward.hostPort = uint16_t(reader.take(2));
        forward.guestPort = uint16_t(reader.take(2));
        return forward;
    });
}

std::optional<ForwardDone> parseForwardDone(PacketView body)
{
    return parseWhole(body, [](BodyReader& reader) {
        ForwardDone done{};
        done.request = reader.take(4);
        done.result = int32_t(reader.take(4));
        return done;
    });
}

std::optional<LogLine> parseLog(PacketView body)
{
    if (body.empty() || body.size() > 1 + kMaxLogLine || body[0] > uint8_t(LogLevel::Warning))
        return std::nullopt;
    return LogLine{LogLevel(body[0]), std::string(body.begin() + 1, body.end())};
}

std::span<uint8_t> FrameReader::space(size_t count)
{
    // With everything handed out, filling starts at the front again and nothing needs to be moved.
    if (m_start == m_end)
        m_start = m_end = 0;
    if (m_buffer.size() - m_end < count) {
        // Moves what is left of the last frames to the front, once per read at most.
        std::copy(m_buffer.begin() + std::ptrdiff_t(m_start), m_buffer.begin() + std::ptrdiff_t(m_end),
                  m_buffer.begin());
        m_end -= m_start;
        m_start = 0;
        // The buffer grows only when the free room is too small even after the move.
        if (m_buffer.size() - m_end < count)
            m_buffer.resize(m_end + count);
    }
    return std::span(m_buffer).subspan(m_end, count);
}

void FrameReader::received(size_t count)
{
    // `count` may be at most the size of the span that `space` last returned, or `m_end` would
    // leave the buffer.
    m_end += count;
}

std::optional<FrameReader::Frame> FrameReader::next()
{
    if (m_broken || m_end - m_start < kSizeFieldSize)
        return std::nullopt;
    const PacketView pending = PacketView(m_buffer).subspan(m_start, m_end - m_start);
    const size_t size = BodyReader(pending).take(kSizeFieldSize);
    // Judged as soon as the size field is in, without waiting for a body that may never come. A
    // size of 0 would leave no byte for the kind and make `size - 1` below wrap. Once broken, the
    // reader stays so, as the start of the next frame is unknown.
    if (size == 0 || size > kMaxFrameSize) {
        m_broken = true;
        return std::nullopt;
    }
    if (pending.size() < kSizeFieldSize + size)
        return std::nullopt;
    // Only the position moves; the bytes stay where they are, so the body remains readable until
    // `space` reuses the buffer. The kind is passed on unchecked, and the receiver has to handle
    // unknown values.
    m_start += kSizeFieldSize + size;
    return Frame{Kind(pending[kSizeFieldSize]), pending.subspan(kSizeFieldSize + 1, size - 1)};
}

} // namespace stack_protocol
