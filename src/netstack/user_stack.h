#pragma once

#include "netstack/ipv4_header.h"
#include "netstack/reassembler.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Slirp;

namespace platform {
class ReadinessSet;
}

/// The user-mode TCP/IP stack of one device: libslirp, which turns the device's IPv4 packets into host
/// sockets and back, with what guards it in front. Fragments are put together first, urgent data is taken
/// out of TCP segments, and the device holds at most `kMaxSockets` sockets: at the bound, the UDP flow that
/// the stack would give up first goes, which is the idlest, or else the new connection is refused. Its
/// sockets wait in a `ReadinessSet` that its owner waits on. Not thread-safe. Addresses are IPv4 in network
/// byte order.
class UserStack {
public:
    using Clock = std::chrono::steady_clock;

    /// TCP and UDP together, the connections to forwards among them; their listening sockets aside.
    static constexpr size_t kMaxSockets = 512;
    static constexpr int kForwardFailed = -1;

    struct Addresses {
        uint32_t network;
        uint32_t guest; ///< the device's
        uint32_t netmask;
        uint32_t host; ///< the device's gateway and name server
    };
    using PacketSink = std::function<void(PacketView)>;
    using LogSink = std::function<void(bool warning, const std::string& text)>;

    /// Throws std::runtime_error without a stack.
    UserStack(const Addresses& addresses, int mtu, platform::ReadinessSet& readiness, PacketSink toDevice,
              LogSink log);
    ~UserStack();
    UserStack(const UserStack&) = delete;
    UserStack& operator=(const UserStack&) = delete;

    /// One IPv4 packet from the device.
    void input(PacketView packet);
    /// Forwards a TCP port of the host (0: any free one) to the device. Returns the port bound, or -1.
    int addHostForward(uint32_t hostAddress, int hostPort, int guestPort);
    /// Returns 0, or -1 when there is no such forward.
    int removeHostForward(uint32_t hostAddress, int hostPort);

    /// Tells the readiness set what the stack waits for. Returns the milliseconds until its next timer.
    int prepare();
    /// Serves what the last wait found ready, and the timers that are due.
    void serve();

    size_t sockets() const { return m_descriptors.size(); }

private:
    struct Callbacks;
    struct StackDeleter {
        void operator()(Slirp* stack) const;
    };
    /// libslirp keeps one UDP socket for each source of the device, whatever it sends to.
    struct UdpSource {
        uint32_t address;
        uint16_t port;
        auto operator<=>(const UdpSource&) const = default;
    };
    struct TcpFlow {
        uint32_t source;
        uint16_t sourcePort;
        uint32_t destination;
        uint16_t destinationPort;
        auto operator<=>(const TcpFlow&) const = default;
    };
    /// What a descriptor serves, as far as the bound must know.
    struct Opened {
        enum class Kind { Other, Udp, Tcp } kind = Kind::Other;
        UdpSource udp{};
        TcpFlow tcp{};
    };

    void inputWhole(std::span<uint8_t> packet);
    bool opensSocket(PacketView packet, const Ipv4Header& header) const;
    bool makeRoom();
    void refuse(PacketView packet, const Ipv4Header& header);
    void noteToDevice(PacketView packet);
    void noteFromDevice(const Ipv4Header& header);
    void noteBound();
    void opened(int descriptor);
    void closed(int descriptor);
    /// Those that the stack lists in a pass, in order.
    std::vector<int> listedDescriptors();
    int watch(int descriptor, int events);
    int readiness(int descriptor) const;
    int64_t nowNs() const;

    const uint32_t m_guestAddress;
    platform::ReadinessSet& m_readiness;
    PacketSink m_toDevice;
    LogSink m_log;
    Reassembler m_fragments;
    PacketBytes m_frame; ///< reused for every packet
    Opened m_opening;    ///< of the packet or forward that the stack handles now
    std::unordered_map<int, Opened> m_descriptors;
    std::vector<int> m_listeners; ///< the forwards'
    std::vector<int> m_watched;   ///< in the last pass, in order
    /// When the stack would give each up, or a little later.
    std::map<UdpSource, Clock::time_point> m_udpFlows;
    std::map<TcpFlow, int> m_tcpFlows;
    Clock::duration m_clockLead{}; ///< how far ahead of the time the stack's clock runs for a moment
    bool m_atBound = false;
    std::unique_ptr<Slirp, StackDeleter> m_stack;
};
