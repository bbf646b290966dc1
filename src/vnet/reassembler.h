#pragma once

#include "core/bytes.h"

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <vector>

/// Puts the device's fragmented IPv4 datagrams together in front of the stack, so that the stack only
/// ever sees whole ones: its own reassembly fails on fragments in several orders and shapes, and one
/// packet from the device would take the session's network down. A packet with no flag set but
/// don't-fragment passes as it is. A malformed fragment is dropped, and so is a packet with the reserved
/// flag; a fragment that overlaps another of its datagram, or says it ends elsewhere, takes the datagram
/// with it. What is held has a bound in datagrams, bytes and time, and the device's stack sends again or
/// gives up, as over any lossy link. Not thread-safe: it belongs to the stack's thread.
class Reassembler {
public:
    using Clock = std::chrono::steady_clock;

    /// Held at once; a new one drops the oldest.
    static constexpr size_t kMaxDatagrams = 64;
    /// Of all the datagrams held, by their cost; beyond it a new fragment drops the oldest others.
    static constexpr size_t kMaxHeldBytes = 1 << 20;
    /// What a held fragment costs beside its payload: its place in the list and the allocator's header.
    static constexpr size_t kFragmentCost = 64;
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
        quint32 source;
        quint32 destination;
        quint16 identification;
        uint8_t protocol;

        bool operator==(const Key&) const = default;
    };
    struct Fragment {
        Key key;
        ByteView header;
        ByteView payload;
        size_t offset; ///< of the payload in the datagram's, in bytes
        bool more;     ///< more fragments follow
    };
    struct Piece {
        size_t offset;
        bytes payload;

        size_t end() const { return offset + payload.size(); }
    };
    struct Datagram {
        Key key;
        Clock::time_point begun;
        bytes header;               ///< the first fragment's, once it came
        std::optional<size_t> size; ///< of the whole payload, once the last fragment came
        std::vector<Piece> pieces;  ///< by offset, none overlapping
        size_t received = 0;        ///< payload bytes in `pieces`
        size_t cost = 0;            ///< what it counts against `kMaxHeldBytes`
    };
    enum class Outcome { Kept, Duplicate, Conflict };

    static std::optional<Fragment> parse(std::span<const uint8_t> packet);
    static Outcome add(Datagram& datagram, const Fragment& fragment);
    static bool isComplete(const Datagram& datagram);
    std::list<Datagram>::iterator find(const Key& key, Clock::time_point now);
    void makeRoom(std::list<Datagram>::const_iterator keep);
    void drop(std::list<Datagram>::iterator datagram);
    void assemble(const Datagram& datagram);

    std::list<Datagram> m_held; ///< oldest first
    size_t m_heldBytes = 0;
    bytes m_whole; ///< the datagram last completed
};
