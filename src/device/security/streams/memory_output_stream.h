#pragma once

#include "core/safe_bytes.h"
#include "device/security/streams/binary_ostream.h"

#include <algorithm>
#include <utility>

/// Writes into a buffer that grows as needed; a seek beyond its end grows it with zeros.
template <typename Buffer>
class BasicMemoryOutputStream : public BinaryOStream {
public:
    void write(ByteView data) override
    {
        growTo(m_position + data.size());
        std::ranges::copy(data, m_buffer.data() + m_position);
        m_position += data.size();
    }

    void seek(size_t position) override
    {
        growTo(position);
        m_position = position;
    }

    const Buffer& buffer() const { return m_buffer; }

    /// Moves out what was written and leaves the stream empty.
    Buffer take()
    {
        m_position = 0;
        return std::exchange(m_buffer, {});
    }

private:
    void growTo(size_t size)
    {
        if (m_buffer.size() < size)
            m_buffer.resize(size);
    }

    Buffer m_buffer;
    size_t m_position = 0;
};

using MemoryOutputStream = BasicMemoryOutputStream<bytes>;
/// For secrets: leaves no copy behind when it grows or ends.
using SecureMemoryOutputStream = BasicMemoryOutputStream<safe_bytes>;
