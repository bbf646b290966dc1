#pragma once

// IPv4 packets and fragments as a device's stack would send them, or would not.

#include "core/bytes.h"
#include "vnet/internet_checksum.h"

#include <QtEndian>

#include <cstring>

inline constexpr quint16 kMoreFragments = 0x2000;
inline constexpr quint16 kReservedFlag = 0x8000;
inline constexpr uint8_t kUdp = 17;

/// A packet with `payload` behind a header of `options` words, and its header checksum right.
/// Addresses in network byte order; `flagsAndOffset` as on the wire, the offset in units of eight bytes.
inline bytes ipv4Packet(quint32 source, quint32 destination, quint16 identification, quint16 flagsAndOffset,
                        ByteView payload, uint8_t timeToLive = 64, size_t optionWords = 0)
{
    constexpr uint8_t kNoOperation = 1;
    const size_t headerSize = 20 + optionWords * 4;
    bytes packet(headerSize, kNoOperation);
    packet[0] = uint8_t(0x40 | headerSize / 4);
    packet[1] = 0;
    qToBigEndian(quint16(headerSize + payload.size()), &packet[2]);
    qToBigEndian(identification, &packet[4]);
    qToBigEndian(flagsAndOffset, &packet[6]);
    packet[8] = timeToLive;
    packet[9] = kUdp;
    qToBigEndian(quint16(0), &packet[10]);
    std::memcpy(&packet[12], &source, sizeof source);
    std::memcpy(&packet[16], &destination, sizeof destination);
    qToBigEndian(internetChecksum(packet), &packet[10]);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

/// A UDP datagram of `text` to `port`, without a checksum, which IPv4 allows.
inline bytes udpDatagram(int sourcePort, int port, QByteArrayView text)
{
    bytes datagram(8, 0);
    qToBigEndian(quint16(sourcePort), &datagram[0]);
    qToBigEndian(quint16(port), &datagram[2]);
    qToBigEndian(quint16(8 + text.size()), &datagram[4]);
    datagram.insert(datagram.end(), text.begin(), text.end());
    return datagram;
}
