/*
 * Checks the framing of the messages exchanged with the stack's process. Streams built by the
 * append functions pass through a `FrameReader` in pieces of various sizes, and the frames that
 * come out are compared with those put in. The parsers are also given bodies and sizes that they
 * must refuse.
 */
#include "netstack/stack_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace stack_protocol;

namespace {

/// Hands `stream` to the reader in pieces of `piece` bytes and collects the frames.
std::vector<std::pair<Kind, PacketBytes>> framesOf(const PacketBytes& stream, size_t piece, bool* broken)
{
    FrameReader reader;
    std::vector<std::pair<Kind, PacketBytes>> frames;
    for (size_t at = 0; at < stream.size(); at += piece) {
        const size_t size = std::min(piece, stream.size() - at);
        // The reader lends the room, the bytes are copied in, and `received` then says how many
        // they are.
        std::ranges::copy(PacketView(stream).subspan(at, size), reader.space(size).begin());
        reader.received(size);
        // One piece may complete several frames or none, so the reader is drained before it gets
        // more. The body is copied out, as it is kept beyond that.
        while (const auto frame = reader.next())
            frames.emplace_back(frame->kind, PacketBytes(frame->body.begin(), frame->body.end()));
    }
    *broken = reader.isBroken();
    return frames;
}

TEST(StackProtocol, FramesComeWholeHoweverTheStreamIsCut)
{
    PacketBytes stream;
    appendFrame(stream, Kind::Packet, PacketBytes(1500, 7));
    appendForward(stream, Kind::AddForward, {9, 0x0100007F, 0, 80});
    // The largest body: with one byte for its kind, the frame is exactly `kMaxFrameSize` long.
    appendFrame(stream, Kind::Packet, PacketBytes(kMaxFrameSize - 1, 1));
    // Pieces of 1 and 3 bytes cut even the size field, while the last hands over all three frames
    // at once.
    for (const size_t piece : {size_t(1), size_t(3), size_t(4096), stream.size()}) {
        bool broken = true;
        const auto frames = framesOf(stream, piece, &broken);
        ASSERT_EQ(frames.size(), 3u) << piece;
        EXPECT_FALSE(broken);
        EXPECT_EQ(frames[0].second, PacketBytes(1500, 7));
        const auto forward = parseForward(frames[1].second);
        ASSERT_TRUE(forward);
        EXPECT_EQ(forward->request, 9u);
        EXPECT_EQ(forward->guestPort, 80);
        EXPECT_EQ(frames[2].second.size(), kMaxFrameSize - 1);
    }
}

TEST(StackProtocol, ASizeOfNothingOrBeyondTheBoundBreaksTheStream)
{
    for (const uint32_t size : {uint32_t(0), uint32_t(kMaxFrameSize + 1), uint32_t(0xFFFFFFFF)}) {
        // The size goes first, lowest byte first.
        PacketBytes stream{uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        // Only 60 bytes follow the size, so a size that is too large has to be noticed from the
        // number itself, not once the body is complete.
        stream.resize(64, 0);
        bool broken = false;
        EXPECT_TRUE(framesOf(stream, stream.size(), &broken).empty()) << size;
        EXPECT_TRUE(broken) << size;
    }
}

TEST(StackProtocol, BodiesOfTheWrongSizeAreRefused)
{
    EXPECT_FALSE(parseStart(PacketBytes(19, 0)));
    EXPECT_FALSE(parseStart(PacketBytes(21, 0)));
    EXPECT_FALSE(parseForwardDone(PacketBytes(7, 0)));
    EXPECT_FALSE(parseLog({}));
    EXPECT_FALSE(parseLog(PacketBytes{9, 'x'})) << "no such level";
    // One byte for the level, and a line one byte longer than allowed.
    EXPECT_FALSE(parseLog(PacketBytes(2 + kMaxLogLine, 0)));
}

} // namespace
