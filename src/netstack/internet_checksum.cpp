#include "netstack/internet_checksum.h"

namespace {

uint16_t fold(uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(sum);
}

} // namespace

uint16_t internetChecksum(PacketView data, uint32_t sum)
{
    PacketReader reader(data);
    while (reader.remaining() >= 2)
        sum += reader.u16();
    if (!reader.atEnd())
        sum += uint32_t(reader.u8()) << 8;
    return uint16_t(~fold(sum));
}

// As the standard for updating a checksum in place says: ~(~checksum + ~before + after).
uint16_t checksumAfterChange(uint16_t checksum, uint16_t before, uint16_t after)
{
    return uint16_t(~fold(uint32_t(uint16_t(~checksum)) + uint16_t(~before) + after));
}
