#include "vnet/fragment_gate.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr size_t kFixedHeaderSize = 20;
constexpr size_t kTotalLengthOffset = 2;
constexpr size_t kDestinationOffset = 16;
constexpr size_t kFlagsOffset = 6;
constexpr size_t kProtocolOffset = 9;
constexpr size_t kSourceOffset = 12;
constexpr size_t kIdentificationOffset = 4;
constexpr quint16 kMoreFragments = 0x2000;
constexpr quint16 kOffsetMask = 0x1FFF;

/// Whether the stack keeps the packet rather than dropping it at once: a first fragment that it drops
/// opens no datagram there.
bool hasSoundHeader(std::span<const uint8_t> packet)
{
    const size_t headerSize = size_t(packet[0] & 0x0F) * 4;
    if (packet[0] >> 4 != 4 || headerSize < kFixedHeaderSize || headerSize > packet.size())
        return false;
    const size_t totalSize = qFromBigEndian<quint16>(&packet[kTotalLengthOffset]);
    if (totalSize < headerSize || totalSize > packet.size())
        return false;
    quint32 sum = 0;
    for (size_t i = 0; i < headerSize; i += 2)
        sum += qFromBigEndian<quint16>(&packet[i]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return sum == 0xFFFF;
}

} // namespace

bool FragmentGate::admit(std::span<const uint8_t> packet, Clock::time_point now)
{
    const quint16 flags = qFromBigEndian<quint16>(&packet[kFlagsOffset]);
    const bool more = flags & kMoreFragments;
    const bool first = (flags & kOffsetMask) == 0;
    if (first && !more)
        return true;

    std::erase_if(m_open, [now](const Datagram& datagram) { return now - datagram.begun > kPatience; });
    const Key key{qFromBigEndian<quint32>(&packet[kSourceOffset]),
                  qFromBigEndian<quint32>(&packet[kDestinationOffset]),
                  qFromBigEndian<quint16>(&packet[kIdentificationOffset]), packet[kProtocolOffset]};
    const auto open = std::ranges::find(m_open, key, &Datagram::key);
    if (first) {
        if (open == m_open.end() && hasSoundHeader(packet)) {
            if (m_open.size() == kMaxDatagrams)
                m_open.pop_front();
            m_open.push_back({key, now});
        }
        return true;
    }
    if (open == m_open.end())
        return false;
    if (!more)
        m_open.erase(open); // the stack has it whole now, or keeps it until it gives up
    return true;
}
