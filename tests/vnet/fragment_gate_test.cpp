/*
 * Builds small IPv4 packets and feeds them to a FragmentGate, checking for each whether it is
 * admitted. Every case gets a new gate, so identification 1 can be reused, and the time is passed
 * in, so no test has to sleep.
 */
#include "core/bytes.h"
#include "vnet/fragment_gate.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The flag in the IPv4 header that says more fragments follow.
constexpr quint16 kMore = 0x2000;

/// A UDP fragment from 10.0.0.2 to 192.0.2.10 with its header checksum right, unless told otherwise;
/// `offset` in units of eight bytes.
bytes fragment(quint16 identification, quint16 flagsAndOffset, bool soundChecksum = true)
{
    bytes packet(28, 0);
    packet[0] = 0x45;
    qToBigEndian<quint16>(quint16(packet.size()), &packet[2]);
    qToBigEndian(identification, &packet[4]);
    qToBigEndian(flagsAndOffset, &packet[6]);
    packet[8] = 64;
    packet[9] = 17;
    for (const auto& [offset, address] : {std::pair{12, 0x0A000002u}, {16, 0xC000020Au}})
        qToBigEndian(address, &packet[size_t(offset)]);
    // The checksum field is still 0 here. For identification 1 with kMore the words add up to
    // 0x1713A, which folds to 0x713B and gives the checksum 0x8EC4.
    quint32 sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += qFromBigEndian<quint16>(&packet[i]);
    sum = (sum & 0xFFFF) + (sum >> 16);
    qToBigEndian<quint16>(quint16(~sum - (soundChecksum ? 0 : 1)), &packet[10]);
    return packet;
}

TEST(FragmentGate, LetsALaterFragmentPassOnlyAfterTheFirstOfItsDatagram)
{
    const FragmentGate::Clock::time_point start;
    struct Case {
        const char* name;
        std::vector<std::pair<bytes, bool>> packets; // each with whether it passes
        std::chrono::seconds gap = 0s;               // between the first packet and the rest
    };
    // Offsets 1 and 2 stand for 8 and 16 bytes, and a later fragment without kMore is the last. A
    // first fragment with a wrong checksum passes but does not open the way for others, and once
    // the last has passed, the datagram is closed.
    const std::vector<Case> cases{
        {"whole packets", {{fragment(1, 0), true}, {fragment(1, 0x4000), true}}},
        {"in order", {{fragment(1, kMore), true}, {fragment(1, kMore | 1), true}, {fragment(1, 2), true}}},
        {"a last fragment alone", {{fragment(1, 31), false}}},
        {"a middle fragment alone", {{fragment(1, kMore | 1), false}}},
        {"another datagram's", {{fragment(1, kMore), true}, {fragment(2, 1), false}}},
        {"after the last",
         {{fragment(1, kMore), true}, {fragment(1, 2), true}, {fragment(1, kMore | 1), false}}},
        {"after a first that the stack drops", {{fragment(1, kMore, false), true}, {fragment(1, 1), false}}},
        {"too late", {{fragment(1, kMore), true}, {fragment(1, 1), false}}, FragmentGate::kPatience + 1s},
    };
    for (const Case& test : cases) {
        FragmentGate gate;
        for (size_t i = 0; i < test.packets.size(); ++i) {
            const auto& [packet, passes] = test.packets[i];
            EXPECT_EQ(gate.admit(packet, start + (i ? test.gap : 0s)), passes)
                << test.name << ", packet " << i;
        }
    }
}

} // namespace
