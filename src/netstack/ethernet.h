#pragma once

#include "netstack/packet_fields.h"

#include <optional>
#include <span>

// The device speaks bare IPv4 and the stack only Ethernet; these functions translate between them.

/// Replaces the content of `frame` with `packet` behind an Ethernet header.
void wrapInEthernet(std::span<const uint8_t> packet, PacketBytes& frame);

/// The IPv4 packet in a frame; nothing for ARP, IPv6 and every other kind of frame.
std::optional<std::span<const uint8_t>> ipv4PacketOf(std::span<const uint8_t> frame);

/// The frame with which a host at `address` (network byte order) announces its link address.
PacketBytes gratuitousArp(uint32_t address);

/// False for a packet without a whole header and for one addressed to 127.0.0.0/8 or 0.0.0.0/8,
/// which a host socket would deliver to services that listen on the host's loopback only.
bool mayLeaveTheDevice(std::span<const uint8_t> packet);

/// True for the ICMP message that a destination cannot be reached.
bool isUnreachableNotice(std::span<const uint8_t> packet);
