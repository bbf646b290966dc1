#pragma once

#include "netstack/packet_fields.h"

/// The checksum of IPv4, ICMP, UDP and TCP: the ones' complement of the ones' complement sum of the data's
/// 16-bit words, a last odd byte padded with zero, and `sum`, that of a pseudo-header. Data whose checksum
/// field is right sums to 0.
uint16_t internetChecksum(PacketView data, uint32_t sum = 0);

/// The checksum of data that had one 16-bit word changed from `before` to `after`, from the checksum it had.
uint16_t checksumAfterChange(uint16_t checksum, uint16_t before, uint16_t after);
