#include "core/bytes.h"

#include "core/byte_reader.h"

#include <QDateTime>
#include <QtEndian>

#include <stdexcept>

namespace {

int hexDigit(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    throw std::invalid_argument("not hex character");
}

} // namespace

bytes hexToBytes(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd-length string");

    bytes decoded(hex.size() / 2);
    for (size_t i = 0; i < decoded.size(); ++i)
        decoded[i] = uint8_t(hexDigit(hex[2 * i]) << 4 | hexDigit(hex[2 * i + 1]));
    return decoded;
}

uint32_t readUInt32LE(ByteView data, size_t offset)
{
    if (offset > data.size() || data.size() - offset < sizeof(uint32_t))
        return 0xFFFFFFFF;
    return ByteReader(data.subspan(offset)).u32();
}

void writeCurrentMSecsLE(uint8_t* buffer)
{
    qToLittleEndian<quint64>(QDateTime::currentMSecsSinceEpoch(), buffer);
}
