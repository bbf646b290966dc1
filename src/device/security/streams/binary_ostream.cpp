/*
 * Encodes integers least significant byte first, whatever the host's own order: 0x01020304 becomes
 * 04 03 02 01.
 */
#include "device/security/streams/binary_ostream.h"

#include <QtEndian>

namespace {

template <typename Integer>
bytes littleEndianBytes(Integer value)
{
    bytes result(sizeof value);
    qToLittleEndian(value, result.data());
    return result;
}

} // namespace

bytes u32LeBytes(uint32_t value)
{
    return littleEndianBytes(value);
}

bytes u64LeBytes(uint64_t value)
{
    return littleEndianBytes(value);
}
