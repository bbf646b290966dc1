/*
 * Builds IPv4 packets that carry pieces of one UDP datagram, sends them as the device and reads
 * what a socket on the host receives. Each row of kShapes becomes a test: packetOf turns its cuts
 * into packets in the row's order, and a whole datagram reading "after" follows them to mark the
 * end. A last test leaves the cutting to the device's own stack and looks at both directions.
 */
#include "packets.h"
#include "support/files.h"
#include "two_stacks.h"

#include <gtest/gtest.h>

using namespace Qt::Literals;

namespace {

/// What the device may do to one fragment on its way.
enum Twist : uint8_t {
    Plain = 0,
    TimeToLiveOut = 1,
    ReservedFlag = 2, ///< in place of the fragment's own flags and offset
    WrongChecksum = 4,
    Options = 8,
    OtherDatagram = 16,
};

/// One packet of the device: bytes `from` to `to` of the datagram, and whether more follow.
struct Cut {
    size_t from;
    size_t to;
    bool more;
    int twists = Plain;
};

struct Shape {
    const char* name;
    std::vector<Cut> packets;
    bool delivered; ///< whether the server gets the datagram
};

constexpr QByteArrayView kText = "abcdefghijklmnopqrstuvwx"; // after the UDP header, from byte 8 to 32
constexpr int kSourcePort = 40000;
constexpr quint16 kIdentification = 7;

// Covering bytes 0 to 32 is not enough: in Overlapping, bytes 8 to 16 come in two different
// pieces, which spoils the datagram. In AfterTheLast the first two packets complete it, and the
// two behind them lack bytes 0 to 8, so nothing more may arrive.
const Shape kShapes[] = {
    {"InOrder", {{0, 16, true}, {16, 32, false}}, true},
    {"LastFirst", {{16, 32, false}, {0, 16, true}}, true},
    {"MiddleFirst", {{8, 16, true}, {16, 32, false}, {0, 8, true}}, true},
    {"FirstSentAgain", {{0, 16, true}, {0, 16, true}, {16, 32, false}}, true},
    {"LastSentAgain", {{16, 32, false}, {16, 32, false}, {0, 16, true}}, true},
    {"FirstWithOptions", {{0, 16, true, Options}, {16, 32, false}}, true},
    {"FirstWhoseTimeToLiveIsOut", {{0, 16, true, TimeToLiveOut}, {16, 32, false}}, false},
    {"ReservedFlagBetween", {{0, 16, true}, {16, 32, false, ReservedFlag}, {16, 32, false}}, true},
    {"ReservedFlagOnAWholeDatagram", {{0, 32, false, ReservedFlag}}, false},
    {"WrongChecksumBetween", {{0, 16, true}, {16, 32, false, WrongChecksum}, {16, 32, false}}, true},
    {"FirstWithAWrongChecksum", {{0, 16, true, WrongChecksum}, {16, 32, false}}, false},
    {"LastAlone", {{16, 32, false}}, false},
    {"MiddleAlone", {{8, 16, true}}, false},
    {"LastOfAnotherDatagram", {{0, 16, true}, {16, 32, false, OtherDatagram}}, false},
    {"AfterTheLast", {{0, 16, true}, {16, 32, false}, {8, 16, true}, {16, 32, false}}, true},
    {"Overlapping", {{0, 16, true}, {8, 24, true}, {24, 32, false}, {16, 24, true}}, false},
    {"InsideAnother", {{0, 24, true}, {8, 16, true}, {24, 32, false}}, false},
    {"TwoEnds", {{16, 24, false}, {16, 32, false}, {0, 16, true}}, false},
    {"AMiddleAgainAsTheLast", {{0, 8, true}, {8, 16, true}, {8, 16, false}, {16, 32, false}}, false},
    {"NotInEights", {{0, 12, true}, {12, 32, false}}, false},
};

class FragmentShapes : public VirtualNetworkTest, public testing::WithParamInterface<Shape> {
protected:
    bytes packetOf(const bytes& datagram, const Cut& cut) const
    {
        // The offset counts units of eight bytes: {16, 32, false} gives 2, {0, 16, true} gives
        // 0x2000. In NotInEights 12 / 8 is 1, so the second packet claims to start at byte 8.
        const quint16 flags = cut.twists & ReservedFlag
                                  ? kReservedFlag
                                  : quint16((cut.more ? kMoreFragments : 0) | cut.from / 8);
        // Gives 8 instead of 7; the closing datagram has 9 and so belongs to neither.
        const quint16 identification = kIdentification + (cut.twists & OtherDatagram ? 1 : 0);
        bytes packet = ipv4Packet(ip(kDevice), ip(kServer), identification, flags,
                                  ByteView(datagram).subspan(cut.from, cut.to - cut.from),
                                  cut.twists & TimeToLiveOut ? 0 : 64, cut.twists & Options ? 1 : 0);
        // Has to follow ipv4Packet, which puts the right checksum in; its high byte is at 10.
        if (cut.twists & WrongChecksum)
            packet[10] ^= 1;
        return packet;
    }
};

INSTANTIATE_TEST_SUITE_P(, FragmentShapes, testing::ValuesIn(kShapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

TEST_P(FragmentShapes, ReachTheServerOnlyWhole)
{
    start();
    Socket server = Socket::udp(*host);
    ASSERT_TRUE(server.bind(kServer, kPort));
    const bytes datagram = udpDatagram(kSourcePort, kPort, kText);

    for (const Cut& cut : GetParam().packets)
        send(packetOf(datagram, cut));
    send(ipv4Packet(ip(kDevice), ip(kServer), kIdentification + 2, 0,
                    udpDatagram(kSourcePort, kPort, "after")));

    // An undelivered row goes straight to the receive below, where a datagram let through by
    // mistake would come out in place of "after", as would a second copy in a delivered row.
    if (GetParam().delivered) {
        EXPECT_EQ(server.receive(), kText.toByteArray());
    }
    EXPECT_EQ(server.receive(), "after") << "the stack takes whole datagrams after the fragments";
}

TEST_F(VirtualNetworkTest, CarriesTheLargestDatagramsThatTheDeviceCutsIntoFragments)
{
    constexpr int kLinkMtu = 1500;
    // The total length has 16 bits: 65535 less the IP and UDP headers leaves 65507.
    constexpr qsizetype kLargestUdpPayload = 0xFFFF - 20 - 8;
    start(kLinkMtu);
    Socket server = Socket::udp(*host);
    ASSERT_TRUE(server.bind(kServer, kPort));
    Socket client = Socket::udp(*device);
    ASSERT_TRUE(client.connect(kServer, kPort));

    // 4500 bytes and the UDP header make 4508, which at 1480 bytes a packet is four fragments.
    for (const qsizetype size : {qsizetype(kLinkMtu * 3), kLargestUdpPayload}) {
        const QByteArray question = noise(size, 1);
        const QByteArray answer = noise(size, 2);
        ASSERT_TRUE(client.send(question));
        EXPECT_EQ(server.answerWith(answer), question);
        EXPECT_EQ(client.receive(), answer);
    }
    // Without this bound the payloads could have crossed uncut, in packets above the MTU.
    EXPECT_LE(largestPacket, size_t(kLinkMtu));
}

} // namespace
