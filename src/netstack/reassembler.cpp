#include "netstack/reassembler.h"

#include "netstack/internet_checksum.h"

#include <algorithm>

namespace {

constexpr size_t kMinHeaderSize = 20;
constexpr uint8_t kVersion = 4;
constexpr uint8_t kHeaderSizeMask = 0x0F; // of the first byte, beside the version
constexpr size_t kWordSize = 4;           // the unit of the header's size
constexpr size_t kTotalSizeOffset = 2;
constexpr size_t kFlagsOffset = 6;
constexpr size_t kChecksumOffset = 10;
constexpr uint16_t kReservedFlag = 0x8000;
constexpr uint16_t kDontFragment = 0x4000;
constexpr uint16_t kMoreFragments = 0x2000;
constexpr uint16_t kOffsetMask = 0x1FFF;

void put(PacketBytes& header, size_t offset, uint16_t value)
{
    putBigEndian16(header, offset, value);
}

} // namespace

std::optional<std::span<const uint8_t>> Reassembler::take(std::span<const uint8_t> packet,
                                                          Clock::time_point now)
{
    if (packet.size() < kMinHeaderSize)
        return std::nullopt;
    PacketReader reader(packet);
    reader.skip(kFlagsOffset);
    // The stack reassembles whatever has a flag set but this one.
    if ((reader.u16() & ~kDontFragment) == 0)
        return packet;

    expire(now);
    const std::optional<Fragment> fragment = parse(packet);
    if (!fragment)
        return std::nullopt;
    const auto datagram = find(fragment->key, now);
    switch (add(*datagram, *fragment)) {
    case Outcome::Duplicate:
        return std::nullopt;
    case Outcome::Conflict:
        drop(datagram);
        return std::nullopt;
    case Outcome::Kept:
        break;
    }
    const size_t cost = costOf(*datagram);
    m_heldBytes += cost - datagram->cost;
    datagram->cost = cost;
    if (isComplete(*datagram)) {
        assemble(*datagram);
        drop(datagram);
        return m_whole;
    }
    makeRoom(datagram);
    return std::nullopt;
}

void Reassembler::expire(Clock::time_point now)
{
    for (auto datagram = m_held.begin(); datagram != m_held.end();) {
        const auto next = std::next(datagram);
        if (now - datagram->begun > kMaxWait)
            drop(datagram);
        datagram = next;
    }
}

/// Nothing for a fragment that no sound datagram could hold.
std::optional<Reassembler::Fragment> Reassembler::parse(std::span<const uint8_t> packet)
{
    PacketReader reader(packet);
    const uint8_t versionAndSize = reader.u8();
    const size_t headerSize = (versionAndSize & kHeaderSizeMask) * kWordSize;
    if (versionAndSize >> 4 != kVersion || headerSize < kMinHeaderSize || headerSize > packet.size()
        || internetChecksum(packet.first(headerSize)) != 0)
        return std::nullopt;
    reader.skip(1); // type of service
    const size_t totalSize = reader.u16();
    if (totalSize < headerSize || totalSize > packet.size())
        return std::nullopt;

    Fragment fragment{};
    fragment.key.identification = reader.u16();
    const uint16_t flags = reader.u16();
    reader.skip(1); // time to live
    fragment.key.protocol = reader.u8();
    reader.skip(2); // checksum
    fragment.key.source = reader.u32();
    fragment.key.destination = reader.u32();
    fragment.header = packet.first(headerSize);
    fragment.payload = packet.subspan(headerSize, totalSize - headerSize);
    fragment.offset = (flags & kOffsetMask) * kUnitSize;
    fragment.more = (flags & kMoreFragments) != 0;

    const size_t leastHeaderSize = fragment.offset == 0 ? headerSize : kMinHeaderSize;
    if ((flags & kReservedFlag) || fragment.payload.empty()
        || (fragment.more && fragment.payload.size() % kUnitSize != 0)
        || leastHeaderSize + fragment.offset + fragment.payload.size() > kMaxDatagramSize)
        return std::nullopt;
    return fragment;
}

/// Conflict for a fragment that overlaps another, or says the datagram ends elsewhere than another did;
/// the same piece again is a duplicate only when it says the same of the end.
Reassembler::Outcome Reassembler::add(Datagram& datagram, const Fragment& fragment)
{
    const size_t end = fragment.offset + fragment.payload.size();
    const size_t extent = std::max(end, datagram.payload.size());
    const size_t headerSize = fragment.offset == 0      ? fragment.header.size()
                              : datagram.header.empty() ? kMinHeaderSize
                                                        : datagram.header.size();
    if (headerSize + extent > kMaxDatagramSize)
        return Outcome::Conflict;
    if (fragment.more ? datagram.size && end >= *datagram.size
                      : (datagram.size && *datagram.size != end) || extent > end)
        return Outcome::Conflict;

    // Only the last piece may end inside a unit, and nothing lies beyond it.
    const size_t first = fragment.offset / kUnitSize;
    const size_t last = (end + kUnitSize - 1) / kUnitSize;
    size_t held = 0;
    for (size_t unit = first; unit < last; ++unit)
        held += datagram.received[unit];
    if (held != 0) {
        const auto startsInside = [&] {
            for (size_t unit = first + 1; unit < last; ++unit) {
                if (datagram.starts[unit])
                    return true;
            }
            return false;
        };
        const bool endsHere
            = last == datagram.received.size() || !datagram.received[last] || datagram.starts[last];
        if (held != last - first || !datagram.starts[first] || !endsHere || startsInside())
            return Outcome::Conflict;
        return !fragment.more && !datagram.size ? Outcome::Conflict : Outcome::Duplicate;
    }

    if (end > datagram.payload.size())
        datagram.payload.resize(datagram.size.value_or(end));
    std::ranges::copy(fragment.payload, datagram.payload.begin() + std::ptrdiff_t(fragment.offset));
    for (size_t unit = first; unit < last; ++unit)
        datagram.received.set(unit);
    datagram.starts.set(first);
    datagram.receivedBytes += fragment.payload.size();
    if (fragment.offset == 0)
        datagram.header.assign(fragment.header.begin(), fragment.header.end());
    if (!fragment.more)
        datagram.size = end;
    return Outcome::Kept;
}

/// As no two pieces overlap and none lies beyond the end, payload enough is the whole of it.
bool Reassembler::isComplete(const Datagram& datagram)
{
    return !datagram.header.empty() && datagram.size && datagram.receivedBytes == *datagram.size;
}

/// The memory that a datagram takes, its record and what the record holds.
size_t Reassembler::costOf(const Datagram& datagram)
{
    constexpr size_t kMaxHeaderSize = kHeaderSizeMask * kWordSize;
    // A payload grows to at most twice the furthest piece, and to its size once the last piece came.
    static_assert(sizeof(Datagram) + kMaxHeaderSize + 2 * kMaxDatagramSize <= kMaxHeldBytes,
                  "the largest datagram, in the smallest fragments in any order, has to fit");
    return sizeof(Datagram) + datagram.header.capacity() + datagram.payload.capacity();
}

std::list<Reassembler::Datagram>::iterator Reassembler::find(const Key& key, Clock::time_point now)
{
    const auto found = std::ranges::find(m_held, key, &Datagram::key);
    if (found != m_held.end())
        return found;
    if (m_held.size() == kMaxDatagrams)
        drop(m_held.begin());
    const auto added = m_held.insert(m_held.end(), Datagram{.key = key, .begun = now});
    added->cost = costOf(*added);
    m_heldBytes += added->cost;
    return added;
}

void Reassembler::makeRoom(std::list<Datagram>::const_iterator keep)
{
    for (auto oldest = m_held.begin(); m_heldBytes > kMaxHeldBytes && oldest != m_held.end();) {
        const auto next = std::next(oldest);
        if (oldest != keep)
            drop(oldest);
        oldest = next;
    }
}

void Reassembler::drop(std::list<Datagram>::iterator datagram)
{
    m_heldBytes -= datagram->cost;
    m_held.erase(datagram);
}

/// The first fragment's header, with the datagram's length, no flags and its checksum, and then the payload.
void Reassembler::assemble(const Datagram& datagram)
{
    m_whole.assign(datagram.header.begin(), datagram.header.end());
    m_whole.reserve(m_whole.size() + *datagram.size);
    put(m_whole, kTotalSizeOffset, uint16_t(m_whole.size() + *datagram.size));
    put(m_whole, kFlagsOffset, 0);
    put(m_whole, kChecksumOffset, 0);
    put(m_whole, kChecksumOffset, internetChecksum(m_whole));
    m_whole.insert(m_whole.end(), datagram.payload.begin(), datagram.payload.end());
}
