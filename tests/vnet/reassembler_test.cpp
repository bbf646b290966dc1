/*
 * Feeds packets straight to a Reassembler, with times that the tests choose, so that expiry needs
 * no waiting. fragmentOf makes the input and take copies the result, which is mostly compared with
 * the whole packet that ipv4Packet builds from the same payload. Fixed cases cover the header,
 * malformed input, the limits on size, memory and age, and speed; random sequences then look for
 * orders and overlaps that the fixed ones miss.
 */
#include "core/bytes.h"
#include "netstack/reassembler.h"
#include "packets.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace std::chrono_literals;

// ipv4Packet copies these as they lie in memory, so on a little-endian machine the first byte of
// the address is the lowest one here: 0x0A is the 10 of 10.0.0.2.
constexpr quint32 kSource = 0x0200000A;      // 10.0.0.2
constexpr quint32 kDestination = 0x0A0200C0; // 192.0.2.10
constexpr quint16 kDontFragment = 0x4000;
// The clock's epoch; the tests add to it instead of reading the clock, so their results don't
// depend on how fast they run.
const Reassembler::Clock::time_point kStart;

/// The packet of bytes `from` to `to` of a datagram's payload.
bytes fragmentOf(ByteView payload, size_t from, size_t to, bool more, quint16 identification = 1,
                 uint8_t timeToLive = 64, size_t optionWords = 0)
{
    // `from` has to be a multiple of eight, as the division drops the rest. Bytes 16 to 32 with
    // more to follow give 0x2002.
    return ipv4Packet(kSource, kDestination, identification, quint16((more ? kMoreFragments : 0) | from / 8),
                      payload.subspan(from, to - from), timeToLive, optionWords);
}

// Copies what the reassembler returns, since that is a view: for a whole packet it points into
// `packet` itself, which is often a temporary of the caller and gone after the statement.
std::optional<bytes> take(Reassembler& reassembler, const bytes& packet,
                          Reassembler::Clock::time_point now = kStart)
{
    const auto out = reassembler.take(packet, now);
    return out ? std::optional(bytes(out->begin(), out->end())) : std::nullopt;
}

TEST(Reassembler, PassesWholePacketsAndMendsTheHeaderOfADatagramPutTogether)
{
    Reassembler reassembler;
    const bytes payload = toBytes("0123456789abcdef0123456789abcdefXYZ");
    // Don't-fragment alone doesn't make a fragment, so such a packet has to pass like one without
    // flags.
    for (const quint16 flags : {quint16(0), kDontFragment}) {
        const bytes whole = ipv4Packet(kSource, kDestination, 1, flags, payload);
        const auto out = reassembler.take(whole, kStart);
        ASSERT_TRUE(out);
        // Compares addresses, not contents: a copy with the same bytes would fail.
        EXPECT_EQ(out->data(), whole.data()) << "a whole packet passes as it is";
    }

    // The first fragment's header gives the datagram's, options and time to live included.
    bytes first = fragmentOf(payload, 0, 8, true, 9, 3, 1);
    // Adds don't-fragment to the flags that fragmentOf wrote. The checksum has to be zeroed before
    // it is computed anew, and it covers 24 bytes because of the one option word.
    qToBigEndian(quint16(kDontFragment | kMoreFragments), &first[6]);
    qToBigEndian(quint16(0), &first[10]);
    qToBigEndian(internetChecksum(ByteView(first).first(24)), &first[10]);
    EXPECT_FALSE(take(reassembler, fragmentOf(payload, 16, 35, false, 9)));
    EXPECT_FALSE(take(reassembler, fragmentOf(payload, 8, 16, true, 9)));
    const auto datagram = take(reassembler, first);
    // The other two fragments have a time to live of 64 and no options, so the 3 and the option
    // word can only come from the first, though it arrived last. Flags of 0 mean that its
    // don't-fragment is gone too.
    EXPECT_EQ(datagram, ipv4Packet(kSource, kDestination, 9, 0, payload, 3, 1));
    EXPECT_EQ(reassembler.heldDatagrams(), 0);
    EXPECT_EQ(reassembler.heldBytes(), 0);
}

TEST(Reassembler, DropsMalformedFragmentsAlone)
{
    const bytes payload(32, 'p');
    // The undamaged packet has 36 bytes, 20 of header and 16 of payload, and packet[3] is the low
    // byte of that length. So 0x4F claims a header of 60 bytes, 0x44 one of 16, and one less in
    // packet[3] leaves a payload of 15.
    const std::vector<std::pair<const char*, std::function<void(bytes&)>>> damages{
        {"version 6", [](bytes& packet) { packet[0] = 0x65; }},
        {"header shorter than its fixed part", [](bytes& packet) { packet[0] = 0x44; }},
        {"header longer than the packet", [](bytes& packet) { packet[0] = 0x4F; }},
        {"total length beyond the packet", [](bytes& packet) { packet[3] += 1; }},
        {"total length inside the header", [](bytes& packet) { packet[3] = 19; }},
        {"no payload", [](bytes& packet) { packet[3] = 20; }},
        {"not a multiple of eight bytes", [](bytes& packet) { packet[3] -= 1; }},
        {"reserved flag", [](bytes& packet) { packet[6] |= 0x80; }},
        {"wrong checksum", [](bytes& packet) { packet[11] ^= 1; }},
    };
    for (const auto& [name, damage] : damages) {
        Reassembler reassembler;
        bytes first = fragmentOf(payload, 0, 16, true);
        damage(first);
        // Makes the checksum right again for the damaged header, so that the named damage is the
        // sole reason to refuse the packet. Without this each case would test the checksum.
        if (std::string_view(name) != "wrong checksum") {
            qToBigEndian(quint16(0), &first[10]);
            qToBigEndian(internetChecksum(ByteView(first).first(std::min<size_t>(first.size(), 20))),
                         &first[10]);
        }
        EXPECT_FALSE(take(reassembler, first)) << name;
        EXPECT_FALSE(take(reassembler, fragmentOf(payload, 16, 32, false))) << name;
        // Had the damaged packet left anything behind, such as a piece that this one overlaps, the
        // datagram could not come out here.
        EXPECT_EQ(take(reassembler, fragmentOf(payload, 0, 16, true)),
                  ipv4Packet(kSource, kDestination, 1, 0, payload))
            << name << ": the sound first fragment still completes the datagram";
    }
}

TEST(Reassembler, TakesTheLargestDatagramAndNoLarger)
{
    // Ten words are the most that a header can carry: 20 + 40 = 60 bytes. They take their room
    // from the payload, as the limit is on header and payload together.
    for (const size_t optionWords : {0, 10}) {
        const size_t largest = Reassembler::kMaxDatagramSize - 20 - optionWords * 4;
        for (const size_t size : {largest, largest + 1}) {
            Reassembler reassembler;
            const bytes payload(size, 'b');
            constexpr size_t kStep = 8 * 1024;
            std::optional<bytes> datagram;
            for (size_t from = 0; from < size; from += kStep) {
                const size_t to = std::min(size, from + kStep);
                // Only the first fragment has the options. The reassembler has to count that
                // header towards the datagram's size, not the 20 bytes of the later ones.
                datagram = take(reassembler,
                                fragmentOf(payload, from, to, to < size, 1, 64, from ? 0 : optionWords));
                if (to < size) {
                    EXPECT_FALSE(datagram);
                }
            }
            EXPECT_EQ(datagram.has_value(), size == largest) << size << " with options " << optionWords;
            if (datagram) {
                EXPECT_EQ(datagram->size(), Reassembler::kMaxDatagramSize);
            }
        }
    }
}

TEST(Reassembler, HoldsAtMostItsDatagramsAndBytesAndDropsTheOldest)
{
    // A multiple of eight, so that it can be the offset of the last fragment, which carries the
    // remaining 8 bytes.
    constexpr size_t kPiece = 32 * 1024;
    const bytes payload(kPiece + 8, 'c');
    const auto first = [&](quint16 id) { return fragmentOf(payload, 0, kPiece, true, id); };
    const auto last = [&](quint16 id) { return fragmentOf(payload, kPiece, payload.size(), false, id); };

    Reassembler byCount;
    // Runs to kMaxDatagrams inclusive, which is one datagram more than fits, so number 0 has to
    // go.
    for (quint16 id = 0; id <= Reassembler::kMaxDatagrams; ++id)
        EXPECT_FALSE(take(byCount, fragmentOf(payload, 0, 8, true, id)));
    EXPECT_EQ(byCount.heldDatagrams(), Reassembler::kMaxDatagrams);
    // Number 1 is now the oldest; that it completes shows that one datagram made room and not
    // more.
    EXPECT_TRUE(take(byCount, fragmentOf(payload, 8, 16, false, 1)));
    EXPECT_FALSE(take(byCount, fragmentOf(payload, 8, 16, false, 0))) << "the oldest is gone";

    Reassembler byBytes;
    EXPECT_FALSE(take(byBytes, first(0)));
    // Measured, not assumed, so that the test holds whatever the reassembler counts besides the
    // payload.
    const size_t each = byBytes.heldBytes();
    EXPECT_GE(each, kPiece + 20) << "a datagram counts its payload and header at least";
    // Rounds down to the number that fits. With number 0 the loop below gives one more than that:
    // if 10 fitted, 0 to 10 would be 11, and number 0 would be dropped.
    const quint16 fitting = Reassembler::kMaxHeldBytes / each;
    for (quint16 id = 1; id <= fitting; ++id) {
        EXPECT_FALSE(take(byBytes, first(id)));
        EXPECT_LE(byBytes.heldBytes(), Reassembler::kMaxHeldBytes);
    }
    EXPECT_EQ(byBytes.heldDatagrams(), fitting);
    EXPECT_FALSE(take(byBytes, last(0))) << "the oldest is gone";
    // The newest is asked for because last(0) has just begun a datagram of its own, which may have
    // pushed out another old one.
    EXPECT_TRUE(take(byBytes, last(fitting)));
}

TEST(Reassembler, LetsGoOfADatagramThatWaitedTooLong)
{
    const bytes payload(16, 'd');
    Reassembler reassembler;
    take(reassembler, fragmentOf(payload, 0, 8, true, 1));
    take(reassembler, fragmentOf(payload, 0, 8, true, 2), kStart + 1s);
    // A wait of exactly kMaxWait is still in time.
    EXPECT_TRUE(take(reassembler, fragmentOf(payload, 8, 16, false, 1), kStart + Reassembler::kMaxWait));

    // Number 2 came at 1s, so it has now waited kMaxWait + 1s.
    reassembler.expire(kStart + Reassembler::kMaxWait + 2s);
    EXPECT_EQ(reassembler.heldDatagrams(), 0) << "without another packet";
    EXPECT_EQ(reassembler.heldBytes(), 0);
    EXPECT_FALSE(
        take(reassembler, fragmentOf(payload, 8, 16, false, 2), kStart + Reassembler::kMaxWait + 2s));
}

TEST(Reassembler, TakesTheSmallestFragmentsInAnyOrderQuicklyAndCountsWhatTheyHold)
{
    // The largest datagram in fragments of eight bytes, last first: whole, and with a hole at every other
    // place, which it never completes.
    const bytes payload(Reassembler::kMaxDatagramSize - 20, 'e');
    // A step of 8 gives all the pieces. A step of 16 leaves out every other one and also the tail,
    // so each fragment says that more follow.
    for (const size_t step : {8, 16}) {
        std::vector<bytes> fragments;
        // Counts down in an unsigned type: past 0 `from` wraps to a huge value, which ends the
        // loop. The payload must not be a multiple of eight, or with a step of 8 `from` would
        // start at its end and there would be no fragments.
        for (size_t from = payload.size() / 8 * 8 - (step - 8); from < payload.size(); from -= step)
            fragments.push_back(
                fragmentOf(payload, from, std::min(payload.size(), from + 8), from + 8 < payload.size()));
        Reassembler reassembler;
        QElapsedTimer taking;
        // Started once the fragments are built, so that only the taking is timed. The bound in
        // milliseconds is wide, meant for a cost that grows with the square of their number.
        taking.start();
        std::optional<std::span<const uint8_t>> datagram;
        // Keeps the result of the last call, the one with the piece nearest the front. The view
        // stays valid as `fragments` outlives it.
        for (const bytes& fragment : fragments)
            datagram = reassembler.take(fragment, kStart);
        EXPECT_LT(taking.elapsed(), 1000) << fragments.size() << " fragments";
        if (step == 8) {
            ASSERT_TRUE(datagram);
            EXPECT_EQ(datagram->size(), Reassembler::kMaxDatagramSize);
            continue;
        }
        EXPECT_FALSE(datagram);
        // What it holds is the payload's place and a fixed record; no fragment costs more than its bytes.
        EXPECT_LE(reassembler.heldBytes(), 2 * payload.size() + 4096) << fragments.size() << " fragments";
    }
}

/// Whether the stack would put `packet` in its own reassembly: it does so for any flag but don't-fragment,
/// and for any offset.
bool looksLikeAFragment(ByteView packet)
{
    // 0x4000 gives false; the reserved flag, more-fragments or an offset other than 0 gives true.
    return (qFromBigEndian<quint16>(&packet[6]) & ~kDontFragment) != 0;
}

TEST(Reassembler, HandsOnNothingThatTheStackWouldTakeForAFragment)
{
    // The device's first fragment with its time to live out, and then its last; a first fragment, a packet of
    // the same datagram with only the reserved flag, and the last; a first fragment that comes again once the
    // first time has expired, and then the last.
    const std::vector<std::vector<std::pair<const char*, Reassembler::Clock::duration>>> sequences{
        {{"4500001c000720000011cebe0a000002c000020a0000000000000000", {}},
         {"4500001c000700014011aebd0a000002c000020a0000000000000000", {}}},
        {{"4500001c0007200040118ebe0a000002c000020a0000000000000000", {}},
         {"4500001c0007800040112ebe0a000002c000020a0000000000000000", {}},
         {"4500001c000700014011aebd0a000002c000020a0000000000000000", {}}},
        {{"4500001c0007200040118ebe0a000002c000020a0000000000000000", {}},
         {"4500001c0007200040118ebe0a000002c000020a0000000000000000", Reassembler::kMaxWait + 1s},
         {"4500001c000700014011aebd0a000002c000020a0000000000000000", Reassembler::kMaxWait + 1s}},
    };
    for (const auto& sequence : sequences) {
        Reassembler reassembler;
        size_t given = 0;
        for (const auto& [hex, after] : sequence) {
            const bytes packet = hexToBytes(hex);
            // A sum over a header that includes its right checksum is 0. A mistyped packet would
            // be refused for its checksum and prove nothing.
            ASSERT_TRUE(internetChecksum(ByteView(packet).first(20)) == 0) << hex;
            // `after` counts from kStart, not from the packet before.
            if (const auto out = reassembler.take(packet, kStart + after)) {
                EXPECT_FALSE(looksLikeAFragment(*out)) << hex;
                ++given;
            }
        }
        // Also keeps the check in the loop from passing merely because nothing came out.
        EXPECT_EQ(given, 1) << sequence.front().first << ": each datagram once, whole";
    }

    // Fragments of two datagrams with every combination of flags, in any order, over a clock that jumps.
    QRandomGenerator random(101);
    const bytes payload(64, 'f');
    for (int round = 0; round < 2000; ++round) {
        Reassembler reassembler;
        auto now = kStart;
        for (int packet = 0; packet < 12; ++packet) {
            const size_t from = 8 * random.bounded(8u);
            const size_t to = std::min(payload.size(), from + 8 * (1 + random.bounded(3u)));
            // The three flags are the top bits, above the 13 of the offset: 5 << 13 is 0xA000,
            // reserved and more-fragments. The offset is 7 at most.
            const quint16 flags = quint16(random.bounded(8u) << 13 | from / 8);
            const uint8_t timeToLive = random.bounded(4) == 0 ? 0 : 64;
            const bytes fragment = ipv4Packet(kSource, kDestination, quint16(1 + random.bounded(2)), flags,
                                              ByteView(payload).subspan(from, to - from), timeToLive);
            if (random.bounded(4) == 0)
                now += Reassembler::kMaxWait / 2 + 1s;
            // The pieces may contradict each other, so there is no expected datagram, but whatever
            // comes out needs a header that is consistent: no fragment, a right checksum and its
            // true length.
            if (const auto out = reassembler.take(fragment, now)) {
                ASSERT_FALSE(looksLikeAFragment(*out)) << "round " << round;
                ASSERT_EQ(internetChecksum(out->first(20)), 0) << "round " << round;
                ASSERT_EQ(qFromBigEndian<quint16>(&(*out)[2]), out->size()) << "round " << round;
            }
        }
    }
}

/// Two or more cuts of a payload of more than eight bytes, each on a boundary of eight bytes, the last
/// anywhere.
std::vector<std::pair<size_t, size_t>> partition(size_t size, QRandomGenerator& random)
{
    std::vector<std::pair<size_t, size_t>> cuts;
    for (size_t from = 0; from < size;) {
        // Takes 8 to 32 bytes, or what is left.
        size_t to = std::min(size, from + 8 * (1 + random.bounded(4u)));
        if (from == 0 && to == size)
            to = 8; // a cut of it all would be no fragment
        cuts.emplace_back(from, to);
        from = to;
    }
    return cuts;
}

// Sends random cuts in random order, some with a repeated piece or an overlapping one. The fixed
// seed makes a failing round come again.
TEST(Reassembler, GivesTheDatagramOnceInAnyOrderAndNothingButItWhenPiecesOverlap)
{
    QRandomGenerator random(27);
    for (int round = 0; round < 2000; ++round) {
        bytes payload(9 + random.bounded(100u)); // more than one fragment's worth
        std::ranges::generate(payload, [&] { return uint8_t(random.generate()); });
        auto cuts = partition(payload.size(), random);
        // An exact repeat is harmless: before the datagram is complete it adds nothing, and after
        // that it can't complete another, as partition gives at least two cuts.
        if (random.bounded(2))
            cuts.push_back(cuts[random.bounded(quint32(cuts.size()))]); // the same again
        const bool overlaps = random.bounded(3) == 0;
        if (overlaps) { // a piece of its own across the boundary of two others, or within one
            // Starts early enough for at least eight bytes. The piece may equal an existing cut,
            // or even be the whole payload: with 9 bytes, 0 to 9 is no fragment and passes at
            // once.
            const size_t from = 8 * random.bounded(quint32(payload.size() - 1) / 8);
            cuts.emplace_back(from, std::min(payload.size(), from + 8 + 8 * random.bounded(3u)));
        }
        std::ranges::shuffle(cuts, random);

        Reassembler reassembler;
        std::vector<bytes> out;
        for (const auto& [from, to] : cuts) {
            if (auto datagram = take(reassembler, fragmentOf(payload, from, to, to < payload.size())))
                out.push_back(*datagram);
        }
        const bytes whole = ipv4Packet(kSource, kDestination, 1, 0, payload);
        for (const bytes& datagram : out)
            ASSERT_EQ(datagram, whole) << "round " << round;
        // With the extra piece the datagram may come out or be dropped, depending on the order, so
        // the number is checked only without it.
        if (!overlaps) {
            ASSERT_EQ(out.size(), 1) << "round " << round;
        }
    }
}

} // namespace
