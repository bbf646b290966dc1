#include "netstack/ethernet.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

using LinkAddress = std::array<uint8_t, 6>;
using EtherType = std::array<uint8_t, 2>;

constexpr LinkAddress kDeviceLinkAddress{};
constexpr LinkAddress kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr EtherType kTypeIpv4{0x08, 0x00};
constexpr EtherType kTypeArp{0x08, 0x06};
constexpr size_t kTypeOffset = 12;
constexpr size_t kEthernetHeaderSize = 14;

/// Ethernet hardware, IPv4 protocol, their address lengths, and the operation "request".
constexpr std::array<uint8_t, 8> kArpRequestPrefix{0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};

constexpr size_t kIpv4HeaderSize = 20;
constexpr size_t kIpv4ProtocolOffset = 9;
constexpr size_t kIpv4DestinationOffset = 16;
constexpr uint8_t kIpv4HeaderWordsMask = 0x0F; // of the first byte; the header's length in 32-bit words
constexpr uint8_t kProtocolIcmp = 1;
constexpr uint8_t kIcmpDestinationUnreachable = 3;
constexpr uint8_t kLoopbackNetwork = 127;
constexpr uint8_t kThisNetwork = 0;

void assign(PacketBytes& frame, std::initializer_list<std::span<const uint8_t>> fields)
{
    frame.clear();
    for (const auto field : fields)
        frame.insert(frame.end(), field.begin(), field.end());
}

} // namespace

void wrapInEthernet(std::span<const uint8_t> packet, PacketBytes& frame)
{
    assign(frame, {kBroadcast, kDeviceLinkAddress, kTypeIpv4, packet});
}

std::optional<std::span<const uint8_t>> ipv4PacketOf(std::span<const uint8_t> frame)
{
    if (frame.size() <= kEthernetHeaderSize
        || !std::ranges::equal(frame.subspan(kTypeOffset, kTypeIpv4.size()), kTypeIpv4))
        return std::nullopt;
    return frame.subspan(kEthernetHeaderSize);
}

PacketBytes gratuitousArp(uint32_t address)
{
    const auto octets = std::bit_cast<std::array<uint8_t, 4>>(address);
    PacketBytes frame;
    assign(frame, {kBroadcast, kDeviceLinkAddress, kTypeArp, kArpRequestPrefix, kDeviceLinkAddress, octets,
                   kBroadcast, octets});
    return frame;
}

bool mayLeaveTheDevice(std::span<const uint8_t> packet)
{
    if (packet.size() < kIpv4HeaderSize)
        return false;
    const uint8_t network = packet[kIpv4DestinationOffset];
    return network != kLoopbackNetwork && network != kThisNetwork;
}

bool isUnreachableNotice(std::span<const uint8_t> packet)
{
    if (packet.size() < kIpv4HeaderSize || packet[kIpv4ProtocolOffset] != kProtocolIcmp)
        return false;
    const size_t headerSize = size_t(packet[0] & kIpv4HeaderWordsMask) * 4;
    return headerSize >= kIpv4HeaderSize && packet.size() > headerSize
           && packet[headerSize] == kIcmpDestinationUnreachable;
}
