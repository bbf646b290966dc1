/*
 * Turns the front of a raw packet into an `Ipv4Header`, or into nothing when the version and sizes
 * do not agree with each other and with the bytes at hand. Neither the header checksum nor the
 * addresses are judged here.
 */
#include "netstack/ipv4_header.h"

#include <cstring>

namespace {

constexpr size_t kMinHeaderSize = 20;
constexpr uint8_t kVersion = 4;
constexpr uint16_t kMoreFragments = 0x2000;
constexpr uint16_t kOffsetMask = 0x1FFF;
constexpr size_t kPortsSize = 4;

// Copies the four bytes as they lie, so the result is in network byte order on any host, unlike
// the ports, which `PacketReader` turns into host order.
uint32_t addressAt(PacketView packet, size_t offset)
{
    uint32_t address = 0;
    std::memcpy(&address, packet.subspan(offset, sizeof address).data(), sizeof address);
    return address;
}

} // namespace

std::optional<Ipv4Header> readIpv4Header(PacketView packet)
{
    if (packet.size() < kMinHeaderSize)
        return std::nullopt;
    PacketReader reader(packet);
    const uint8_t versionAndSize = reader.u8();
    Ipv4Header header{};
    header.headerSize = size_t(versionAndSize & 0x0F) * 4;
    reader.skip(1);
    header.totalSize = reader.u16();
    reader.skip(2);
    const uint16_t flags = reader.u16();
    // Bytes after `totalSize` are accepted, but fewer than it claims are not.
    if (versionAndSize >> 4 != kVersion || header.headerSize < kMinHeaderSize
        || header.totalSize < header.headerSize || header.totalSize > packet.size())
        return std::nullopt;
    reader.skip(1);
    header.protocol = reader.u8();
    header.source = addressAt(packet, 12);
    header.destination = addressAt(packet, 16);
    header.isFragment = (flags & (kMoreFragments | kOffsetMask)) != 0;
    const bool hasPorts = header.protocol == kProtocolTcp || header.protocol == kProtocolUdp;
    // Only the fragment at offset 0 carries the transport header. With a 20-byte header,
    // `totalSize` must be at least 24.
    if (hasPorts && (flags & kOffsetMask) == 0 && header.totalSize >= header.headerSize + kPortsSize) {
        PacketReader ports(packet.subspan(header.headerSize, kPortsSize));
        header.sourcePort = ports.u16();
        header.destinationPort = ports.u16();
    }
    return header;
}
