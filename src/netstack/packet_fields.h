#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// The network stack's program links no Qt, so it reads and writes packets with these.

using PacketBytes = std::vector<uint8_t>;
using PacketView = std::span<const uint8_t>;

/// Reads big-endian fields from front to back. A read beyond the end throws std::out_of_range and
/// consumes nothing. The data must outlive the reader and the views that it hands out.
class PacketReader {
public:
    explicit PacketReader(PacketView data)
        : m_data(data)
    {
    }

    size_t remaining() const { return m_data.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

    PacketView take(size_t count)
    {
        if (count > remaining())
            throw std::out_of_range("packet ends early");
        m_position += count;
        return m_data.subspan(m_position - count, count);
    }
    void skip(size_t count) { take(count); }

    uint8_t u8() { return take(1).front(); }
    uint16_t u16()
    {
        const PacketView field = take(2);
        return uint16_t(field[0] << 8 | field[1]);
    }
    uint32_t u32()
    {
        const uint32_t high = u16();
        return high << 16 | u16();
    }

private:
    PacketView m_data;
    size_t m_position = 0;
};

/// Writes a big-endian field at `offset`, which must lie inside `data`.
inline void putBigEndian16(std::span<uint8_t> data, size_t offset, uint16_t value)
{
    if (offset + 2 > data.size())
        throw std::out_of_range("field beyond the packet");
    data[offset] = uint8_t(value >> 8);
    data[offset + 1] = uint8_t(value);
}

inline void putBigEndian32(std::span<uint8_t> data, size_t offset, uint32_t value)
{
    putBigEndian16(data, offset, uint16_t(value >> 16));
    putBigEndian16(data, offset + 2, uint16_t(value));
}

inline uint16_t bigEndian16At(PacketView data, size_t offset)
{
    return PacketReader(data.subspan(std::min(offset, data.size()))).u16();
}
