#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView asBytes(QByteArrayView data)
{
    return {reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size())};
}

inline bytes toBytes(QByteArrayView data)
{
    return {data.begin(), data.end()};
}

inline QByteArray toByteArray(ByteView data)
{
    return {reinterpret_cast<const char*>(data.data()), qsizetype(data.size())};
}

/// Throws std::invalid_argument for an odd length or a character that is no hexadecimal digit.
bytes hexToBytes(std::string_view hex);

/// 0xFFFFFFFF when fewer than four bytes remain from the offset.
uint32_t readUInt32LE(ByteView data, size_t offset);

/// Stores the milliseconds since 1970-01-01 UTC in eight bytes.
void writeCurrentMSecsLE(uint8_t* buffer);
