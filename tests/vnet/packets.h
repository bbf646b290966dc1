#pragma once

// IPv4 packets and fragments as a device's stack would send them, or would not.

#include "core/bytes.h"
#include "netstack/internet_checksum.h"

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

inline constexpr uint8_t kTcp = 6;
enum TcpFlag : uint8_t { Fin = 0x01, Syn = 0x02, Rst = 0x04, Psh = 0x08, Ack = 0x10, Urg = 0x20 };

/// A TCP segment with `payload` in an IPv4 packet, its checksums right. Addresses in network byte order.
inline bytes tcpPacket(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
                       quint32 sequence, quint32 acknowledged, uint8_t flags, QByteArrayView payload = {},
                       quint16 urgentPointer = 0)
{
    constexpr quint16 kWindow = 65535;
    bytes segment(20, 0);
    qToBigEndian(sourcePort, &segment[0]);
    qToBigEndian(destinationPort, &segment[2]);
    qToBigEndian(sequence, &segment[4]);
    qToBigEndian(acknowledged, &segment[8]);
    segment[12] = 5 << 4;
    segment[13] = flags;
    qToBigEndian(kWindow, &segment[14]);
    qToBigEndian(urgentPointer, &segment[18]);
    segment.insert(segment.end(), payload.begin(), payload.end());
    const auto words = [](quint32 address) {
        const quint32 value = qFromBigEndian(address);
        return (value >> 16) + (value & 0xFFFF);
    };
    const quint32 pseudoHeader = words(source) + words(destination) + kTcp + quint32(segment.size());
    qToBigEndian(internetChecksum(segment, pseudoHeader), &segment[16]);

    bytes packet = ipv4Packet(source, destination, 0, 0, segment);
    packet[9] = kTcp;
    qToBigEndian(quint16(0), &packet[10]);
    qToBigEndian(internetChecksum(ByteView(packet).first(20)), &packet[10]);
    return packet;
}
