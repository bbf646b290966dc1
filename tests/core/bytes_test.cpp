/*
 * Checks the hex decoder, the byte reader and writer, and the wiping buffer against small values
 * worked out by hand.
 */
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/safe_bytes.h"
#include "support/support.h"

TEST(Bytes, HexIsDecodedInEitherCaseAndRefusedOtherwise)
{
    EXPECT_EQ(hexToBytes("00fFa9"), (bytes{0x00, 0xFF, 0xA9}));
    // An odd length, a wrong digit, and a sign and a space, which number parsers such as `strtol`
    // would let through.
    for (const char* bad : {"abc", "0g", "+1", " 1"})
        EXPECT_THROW(hexToBytes(bad), std::invalid_argument) << bad;
}

TEST(Bytes, NumbersAreWrittenAndReadInTheChosenOrder)
{
    // Little-endian is the default: 1.0f has the bits 0x3F800000 and so ends in 0x80, 0x3F.
    EXPECT_EQ(ByteWriter().u16(0x0102).f32(1).take(), (bytes{2, 1, 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(ByteWriter(std::endian::big).i32(-2).take(), (bytes{0xFF, 0xFF, 0xFF, 0xFE}));

    const bytes data{1, 2, 3, 4};
    EXPECT_EQ(ByteReader(data).u32(), 0x04030201u);
    EXPECT_EQ(ByteReader(data, std::endian::big).u32(), 0x01020304u);
}

TEST(Bytes, NothingIsReadBeyondTheEnd)
{
    const bytes data{1, 2, 3, 4, 5};
    ByteReader reader(data);
    reader.skip(2);
    EXPECT_THROW(reader.u32(), std::overflow_error);
    // Added to the position 2, this count would wrap round to 1 and pass a careless check.
    EXPECT_THROW(reader.take(SIZE_MAX), std::overflow_error);
    EXPECT_EQ(reader.rest().size(), 3u);

    EXPECT_EQ(readUInt32LE(data, 1), 0x05040302u);
    // Only three bytes are left at offset 2; this function answers with all bits set and does not
    // throw.
    EXPECT_EQ(readUInt32LE(data, 2), 0xFFFFFFFFu);
    EXPECT_EQ(readUInt32LE(data, SIZE_MAX), 0xFFFFFFFFu);
}

TEST(SafeBytes, WipesWhatItDrops)
{
    safe_bytes secret(asBytes(QByteArray("1234")));
    // Taken before the shrinking, which has to keep the allocation for the reads below.
    const uint8_t* memory = secret.data();

    secret.resize(1);
    EXPECT_EQ(bytes(memory, memory + 4), (bytes{'1', 0, 0, 0}));
    secret.clear();
    EXPECT_EQ(bytes(memory, memory + 4), bytes(4));
}

TEST(SafeBytes, EditsACopyOfWhatItBorrowed)
{
    const bytes lent{1, 2, 3};
    safe_bytes secret = safe_bytes::borrow(lent);
    secret.insert(1, bytes{9});
    // The source is the buffer that grows, so it must survive its own reallocation.
    secret.append(secret);
    secret.resize(9);

    EXPECT_EQ(secret, safe_bytes(bytes{1, 9, 2, 3, 1, 9, 2, 3, 0}));
    EXPECT_EQ(lent, (bytes{1, 2, 3}));
}
