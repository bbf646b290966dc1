/*
 * Builds whole-field reads on top of the virtual read, which may return less than asked for.
 * Integers and byte fields all pass through readExactly, which turns a short read into the "eof"
 * exception.
 */
#include "device/security/streams/binary_istream.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr size_t kMaxGrowthPerRead = 4096;

template <typename Integer>
Integer readInteger(BinaryIStream& stream)
{
    std::array<uint8_t, sizeof(Integer)> encoded{};
    stream.readExactly(encoded);
    return qFromLittleEndian<Integer>(encoded.data());
}

} // namespace

void BinaryIStream::readExactly(std::span<uint8_t> out)
{
    if (read(out) != out.size())
        throw std::overflow_error("eof");
}

// Grows the result by at most 4096 bytes before each read: 10000 bytes arrive as 4096, 4096 and
// 1808. A false count of 4 GiB on a short input fails after little memory is taken.
bytes BinaryIStream::readBytes(size_t count)
{
    bytes result;
    while (result.size() < count) {
        const size_t step = std::min(count - result.size(), kMaxGrowthPerRead);
        result.resize(result.size() + step);
        readExactly(std::span(result).last(step));
    }
    return result;
}

uint32_t BinaryIStream::readUInt32()
{
    return readInteger<uint32_t>(*this);
}

uint64_t BinaryIStream::readUInt64()
{
    return readInteger<uint64_t>(*this);
}

size_t BorrowedMemoryInputStream::read(std::span<uint8_t> out)
{
    const size_t count = std::min(out.size(), m_rest.size());
    std::ranges::copy(m_rest.first(count), out.begin());
    m_rest = m_rest.subspan(count);
    return count;
}
