#pragma once

#include "netstack/packet_fields.h"

#include <bitset>
#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <span>

/// Puts the device's fragmented IPv4 datagrams together in front of the stack, so that the stack only
/// ever sees whole ones: its own reassembly fails on fragments in several orders and shapes, and one
/// packet from the device would take the session's network down. A packet with no flag set but
/// don't-fragment passes as it is. A malformed fragment is dropped, and so is a packet with the reserved
/// flag; a fragment that overlaps another of its datagram, or says it ends elsewhere, takes the datagram
/// with it. What is held has a bound in datagrams, bytes and time, and the device's stack sends again or
/// gives up, as over any lossy link. A fragment costs the time and memory of its payload whatever its size
/// and order. Not thread-safe: it belongs to the stack's thread.
class Reassembler {
public:
    using Clock = std::chrono::steady_clock;

    /// Held at once; a new one drops the oldest.
    static constexpr size_t kMaxDatagrams = 64;
    /// Of all the datagrams held, by the memory they take; beyond it a new fragment drops the oldest others.
    static constexpr size_t kMaxHeldBytes = 1 << 20;
    /// From a datagram's first fragment to its last.
    static constexpr std::chrono::seconds kMaxWait{30};
    /// Header and payload, as far as IPv4's length field reaches.
    static constexpr size_t kMaxDatagramSize = 0xFFFF;

    /// What to hand the stack for `packet`: the packet itself when it is no fragment, the whole datagram
    /// when it completes one, else nothing. The datagram stays valid until the next call.
    std::optional<std::span<const uint8_t>> take(std::span<const uint8_t> packet, Clock::time_point now);
    /// Lets go of every datagram that has waited longer than `kMaxWait`.
    void expire(Clock::time_point now);

    size_t heldDatagrams() const { return m_held.size(); }
    size_t heldBytes() const { return m_heldBytes; }

private:
    /// What tells the fragments of one datagram from those of another.
    struct Key {
        uint32_t source;
        uint32_t destination;
        uint16_t identification;
        uint8_t protocol;

        bool operator==(const Key&) const = default;
    };
    struct Fragment {
        Key key;
        PacketView header;
        PacketView payload;
        size_t offset; ///< of the payload in the datagram's, in bytes
        bool more;     ///< more fragments follow
    };
    /// Every fragment but the last starts and ends on a boundary of these, in bytes.
    static constexpr size_t kUnitSize = 8;
    using Units = std::bitset<(kMaxDatagramSize + kUnitSize - 1) / kUnitSize>;
    struct Datagram {
        Key key;
        Clock::time_point begun;
        PacketBytes header;         ///< the first fragment's, once it came
        PacketBytes payload;        ///< each piece at its offset, as far as the furthest reaches
        std::optional<size_t> size; ///< of the whole payload, once the last fragment came
        Units received;             ///< the units that pieces hold; none overlap
        Units starts;               ///< the units at which a piece begins
        size_t receivedBytes = 0;   ///< the payload bytes that pieces hold
        size_t cost = 0;            ///< what it counts against `kMaxHeldBytes`
    };
    enum class Outcome { Kept, Duplicate, Conflict };

    static std::optional<Fragment> parse(std::span<const uint8_t> packet);
    static Outcome add(Datagram& datagram, const Fragment& fragment);
    static bool isComplete(const Datagram& datagram);
    static size_t costOf(const Datagram& datagram);
    std::list<Datagram>::iterator find(const Key& key, Clock::time_point now);
    void makeRoom(std::list<Datagram>::const_iterator keep);
    void drop(std::list<Datagram>::iterator datagram);
    void assemble(const Datagram& datagram);

    std::list<Datagram> m_held; ///< oldest first
    size_t m_heldBytes = 0;
    PacketBytes m_whole; ///< the datagram last completed
};
