#pragma once

#include "core/bytes.h"

#include <QtGlobal>

/// The checksum of IPv4, ICMP, UDP and TCP: the ones' complement of the ones' complement sum of the data's
/// 16-bit words, a last odd byte padded with zero, and `sum`, that of a pseudo-header. Data whose checksum
/// field is right sums to 0.
quint16 internetChecksum(ByteView data, quint32 sum = 0);
