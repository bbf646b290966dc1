#pragma once

#include "core/bytes.h"

#include <QtEndian>

#include <bit>
#include <utility>

/// Builds wire data: `ByteWriter().u32(width).u32(height).take()`.
class ByteWriter {
public:
    explicit ByteWriter(std::endian order = std::endian::little)
        : m_order(order)
    {
    }

    ByteWriter& u8(uint8_t value) { return write(value); }
    ByteWriter& u16(uint16_t value) { return write(value); }
    ByteWriter& u32(uint32_t value) { return write(value); }
    ByteWriter& u64(quint64 value) { return write(value); }
    ByteWriter& i32(int32_t value) { return write(value); }
    ByteWriter& i64(qint64 value) { return write(value); }
    ByteWriter& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }

    ByteWriter& append(ByteView data)
    {
        std::copy(data.begin(), data.end(), grow(data.size()));
        return *this;
    }
    ByteWriter& zeros(size_t count)
    {
        grow(count);
        return *this;
    }
    ByteWriter& reserve(size_t capacity)
    {
        m_data.reserve(capacity);
        return *this;
    }

    size_t size() const { return m_data.size(); }
    /// Hands over what was written and leaves the writer empty.
    bytes take() { return std::exchange(m_data, {}); }

private:
    uint8_t* grow(size_t count)
    {
        m_data.resize(m_data.size() + count);
        return m_data.data() + m_data.size() - count;
    }

    template <typename T>
    ByteWriter& write(T value)
    {
        if (m_order == std::endian::little)
            qToLittleEndian(value, grow(sizeof value));
        else
            qToBigEndian(value, grow(sizeof value));
        return *this;
    }

    bytes m_data;
    std::endian m_order;
};
