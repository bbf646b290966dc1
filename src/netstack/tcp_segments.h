#pragma once

#include "netstack/ipv4_header.h"

#include <optional>

/// Clears the urgent flag and pointer of a whole TCP segment from the device, and puts its checksum right
/// for the change. Urgent data is obsolete and no program here needs it, and libslirp 4.7 reads and sends
/// memory beyond the segment for an urgent pointer. Other packets stay as they are.
void clearUrgentData(std::span<uint8_t> packet, const Ipv4Header& header);

/// True for a TCP segment that asks for a new connection.
bool opensConnection(PacketView packet, const Ipv4Header& header);

/// The device's answer to a new connection or flow that it may not open: a reset for a TCP segment, an
/// ICMP notice that the destination is administratively prohibited for anything else. Nothing for a
/// packet that no answer may be sent to, such as a reset or an ICMP error.
std::optional<PacketBytes> refusalOf(PacketView packet, const Ipv4Header& header);
