#include "netstack/tcp_segments.h"

#include "netstack/internet_checksum.h"

#include <cstring>

namespace {

constexpr size_t kTcpHeaderSize = 20;
constexpr size_t kSequenceOffset = 4;
constexpr size_t kFlagsWordOffset = 12; ///< the header's size, reserved bits and flags
constexpr size_t kTcpChecksumOffset = 16;
constexpr size_t kUrgentPointerOffset = 18;
constexpr uint16_t kFin = 0x01;
constexpr uint16_t kSyn = 0x02;
constexpr uint16_t kRst = 0x04;
constexpr uint16_t kAck = 0x10;
constexpr uint16_t kUrg = 0x20;

constexpr size_t kIpv4HeaderSize = 20;
constexpr uint8_t kTimeToLive = 64;
constexpr uint8_t kIcmpUnreachable = 3;
constexpr uint8_t kIcmpProhibited = 13;
constexpr size_t kIcmpHeaderSize = 8;
constexpr size_t kQuotedPayload = 8; ///< of the refused packet, after its header

std::optional<PacketView> tcpHeaderOf(PacketView packet, const Ipv4Header& header)
{
    if (header.protocol != kProtocolTcp || header.isFragment
        || header.totalSize < header.headerSize + kTcpHeaderSize)
        return std::nullopt;
    return packet.subspan(header.headerSize, header.totalSize - header.headerSize);
}

/// An IPv4 header of 20 bytes from `source` to `destination` for `payloadSize` bytes, its checksum right.
PacketBytes ipv4Header(uint32_t source, uint32_t destination, uint8_t protocol, size_t payloadSize)
{
    PacketBytes packet(kIpv4HeaderSize, 0);
    packet[0] = 0x45;
    putBigEndian16(packet, 2, uint16_t(kIpv4HeaderSize + payloadSize));
    packet[8] = kTimeToLive;
    packet[9] = protocol;
    std::memcpy(&packet[12], &source, sizeof source);
    std::memcpy(&packet[16], &destination, sizeof destination);
    putBigEndian16(packet, 10, internetChecksum(packet));
    return packet;
}

uint32_t pseudoHeaderSum(uint32_t source, uint32_t destination, uint8_t protocol, size_t size)
{
    const auto words = [](uint32_t address) {
        const auto* octets = reinterpret_cast<const uint8_t*>(&address);
        return uint32_t(octets[0] << 8 | octets[1]) + uint32_t(octets[2] << 8 | octets[3]);
    };
    return words(source) + words(destination) + protocol + uint32_t(size);
}

PacketBytes resetFor(PacketView tcp, const Ipv4Header& header)
{
    PacketReader reader(tcp);
    reader.skip(kSequenceOffset);
    const uint32_t sequence = reader.u32();
    const uint32_t acknowledged = reader.u32();
    const uint16_t flags = reader.u16() & 0x3F;
    const size_t dataSize = tcp.size() - size_t(tcp[kFlagsWordOffset] >> 4) * 4;

    PacketBytes segment(kTcpHeaderSize, 0);
    putBigEndian16(segment, 0, header.destinationPort);
    putBigEndian16(segment, 2, header.sourcePort);
    uint16_t answer = kRst;
    if (flags & kAck) {
        putBigEndian32(segment, kSequenceOffset, acknowledged);
    } else {
        answer |= kAck;
        const uint32_t length = uint32_t(dataSize) + ((flags & kSyn) ? 1 : 0) + ((flags & kFin) ? 1 : 0);
        putBigEndian32(segment, kSequenceOffset + 4, sequence + length);
    }
    putBigEndian16(segment, kFlagsWordOffset, uint16_t(5 << 12 | answer));
    const uint32_t sum = pseudoHeaderSum(header.destination, header.source, kProtocolTcp, segment.size());
    putBigEndian16(segment, kTcpChecksumOffset, internetChecksum(segment, sum));

    PacketBytes packet = ipv4Header(header.destination, header.source, kProtocolTcp, segment.size());
    packet.insert(packet.end(), segment.begin(), segment.end());
    return packet;
}

PacketBytes prohibitionFor(PacketView packet, const Ipv4Header& header)
{
    const size_t quoted = std::min(header.totalSize, header.headerSize + kQuotedPayload);
    PacketBytes message(kIcmpHeaderSize, 0);
    message[0] = kIcmpUnreachable;
    message[1] = kIcmpProhibited;
    message.insert(message.end(), packet.begin(), packet.begin() + std::ptrdiff_t(quoted));
    putBigEndian16(message, 2, internetChecksum(message));

    PacketBytes answer = ipv4Header(header.destination, header.source, kProtocolIcmp, message.size());
    answer.insert(answer.end(), message.begin(), message.end());
    return answer;
}

bool isIcmpError(PacketView packet, const Ipv4Header& header)
{
    constexpr uint8_t kEchoReply = 0;
    constexpr uint8_t kEchoRequest = 8;
    if (header.protocol != kProtocolIcmp || header.isFragment || header.totalSize <= header.headerSize)
        return false;
    const uint8_t type = packet[header.headerSize];
    return type != kEchoReply && type != kEchoRequest;
}

} // namespace

void clearUrgentData(std::span<uint8_t> packet, const Ipv4Header& header)
{
    const auto tcp = tcpHeaderOf(packet, header);
    if (!tcp)
        return;
    const std::span<uint8_t> segment = packet.subspan(header.headerSize, tcp->size());
    const uint16_t flagsWord = bigEndian16At(segment, kFlagsWordOffset);
    const uint16_t pointer = bigEndian16At(segment, kUrgentPointerOffset);
    if (!(flagsWord & kUrg) && pointer == 0)
        return;
    uint16_t checksum = bigEndian16At(segment, kTcpChecksumOffset);
    checksum = checksumAfterChange(checksum, flagsWord, flagsWord & ~kUrg);
    checksum = checksumAfterChange(checksum, pointer, 0);
    putBigEndian16(segment, kFlagsWordOffset, flagsWord & ~kUrg);
    putBigEndian16(segment, kUrgentPointerOffset, 0);
    putBigEndian16(segment, kTcpChecksumOffset, checksum);
}

bool opensConnection(PacketView packet, const Ipv4Header& header)
{
    const auto tcp = tcpHeaderOf(packet, header);
    if (!tcp)
        return false;
    const uint16_t flags = bigEndian16At(*tcp, kFlagsWordOffset);
    return (flags & (kSyn | kAck | kRst)) == kSyn;
}

std::optional<PacketBytes> refusalOf(PacketView packet, const Ipv4Header& header)
{
    if (header.protocol == kProtocolTcp) {
        const auto tcp = tcpHeaderOf(packet, header);
        if (!tcp || (bigEndian16At(*tcp, kFlagsWordOffset) & kRst))
            return std::nullopt;
        return resetFor(*tcp, header);
    }
    if (isIcmpError(packet, header))
        return std::nullopt;
    return prohibitionFor(packet, header);
}
