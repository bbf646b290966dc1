#pragma once

#include "core/bytes.h"

#include <QtEndian>

#include <bit>
#include <stdexcept>

/// Reads wire data from front to back. A read beyond the end throws std::overflow_error "eof" and
/// consumes nothing. The data must outlive the reader and the views that it hands out.
class ByteReader {
public:
    explicit ByteReader(ByteView data, std::endian order = std::endian::little)
        : m_data(data)
        , m_order(order)
    {
    }

    size_t position() const { return m_position; }
    size_t remaining() const { return m_data.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

    ByteView take(size_t count)
    {
        if (count > remaining())
            throw std::overflow_error("eof");
        m_position += count;
        return m_data.subspan(m_position - count, count);
    }
    ByteView rest() { return take(remaining()); }
    void skip(size_t count) { take(count); }

    uint8_t u8() { return take(1).front(); }
    uint16_t u16() { return read<uint16_t>(); }
    uint32_t u32() { return read<uint32_t>(); }
    uint64_t u64() { return read<quint64>(); }
    int32_t i32() { return read<int32_t>(); }
    qint64 i64() { return read<qint64>(); }
    float f32() { return std::bit_cast<float>(u32()); }

private:
    template <typename T>
    T read()
    {
        const uint8_t* source = take(sizeof(T)).data();
        return m_order == std::endian::little ? qFromLittleEndian<T>(source) : qFromBigEndian<T>(source);
    }

    ByteView m_data;
    std::endian m_order;
    size_t m_position = 0;
};
