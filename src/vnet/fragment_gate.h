#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <deque>
#include <span>

/// Lets through the fragments of a datagram only after its first one. The stack fails on a later fragment
/// that arrives first, which would take down the session's network with one packet from the device; so
/// such a fragment, and any of a datagram begun too long ago, is dropped, and the device's stack sends
/// the datagram again or gives up, as over any lossy link. Whole packets always pass.
class FragmentGate {
public:
    using Clock = std::chrono::steady_clock;

    /// Well below the time for which the stack keeps the fragments of a datagram.
    static constexpr std::chrono::seconds kPatience{10};
    static constexpr size_t kMaxDatagrams = 64;

    /// False for a packet to drop. `packet` has at least the fixed header of IPv4.
    bool admit(std::span<const uint8_t> packet, Clock::time_point now = Clock::now());

private:
    /// What the stack tells the fragments of one datagram by.
    struct Key {
        quint32 source;
        quint32 destination;
        quint16 identification;
        uint8_t protocol;

        bool operator==(const Key&) const = default;
    };
    struct Datagram {
        Key key;
        Clock::time_point begun;
    };

    std::deque<Datagram> m_open; ///< oldest first
};
