#pragma once

#include "netstack/packet_fields.h"

#include <optional>

inline constexpr uint8_t kProtocolIcmp = 1;
inline constexpr uint8_t kProtocolTcp = 6;
inline constexpr uint8_t kProtocolUdp = 17;

/// What the stack in front of libslirp needs of an IPv4 packet and of its TCP or UDP header.
struct Ipv4Header {
    size_t headerSize;
    size_t totalSize; ///< as the header says, at most the packet's size
    uint8_t protocol;
    uint32_t source;      ///< network byte order
    uint32_t destination; ///< network byte order
    bool isFragment;
    /// Of TCP and UDP, from the transport header; 0 for a fragment after the first or another protocol.
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
};

/// Nothing for a packet too short for its header, of another version, or longer by its header than it is.
std::optional<Ipv4Header> readIpv4Header(PacketView packet);
