#include "vnet/internet_checksum.h"

#include "core/byte_reader.h"

quint16 internetChecksum(ByteView data, quint32 sum)
{
    ByteReader reader(data, std::endian::big);
    while (reader.remaining() >= 2)
        sum += reader.u16();
    if (!reader.atEnd())
        sum += quint32(reader.u8()) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}
