#pragma once

#include "netstack/packet_fields.h"

#include <optional>
#include <string>

/// What Tarnix and the network stack's process say to each other over their socket pair. Each message is
/// a frame: its size (four bytes, little-endian, counting the kind and the body), one byte of kind, then the
/// body. Addresses are IPv4 in network byte order, as they lie in a packet.
namespace stack_protocol {

enum class Kind : uint8_t {
    Start = 1,         ///< to the stack, first and once: its addresses and MTU
    Packet = 2,        ///< either way: one IPv4 packet, from the device or for it
    AddForward = 3,    ///< to the stack: a TCP port of the host forwarded to the device
    RemoveForward = 4, ///< to the stack
    ForwardDone = 5,   ///< from the stack: what became of an AddForward or RemoveForward
    Log = 6,           ///< from the stack: one line for Tarnix's log
};

/// Of a frame's kind and body; a packet is at most 65,535 bytes.
inline constexpr size_t kMaxFrameSize = 1 + 0xFFFF;
inline constexpr size_t kSizeFieldSize = 4;
inline constexpr size_t kMaxLogLine = 512;

struct Start {
    uint32_t network;
    uint32_t guest;
    uint32_t netmask;
    uint32_t host;
    uint32_t mtu;
};

struct Forward {
    uint32_t request;     ///< answered in ForwardDone
    uint32_t hostAddress; ///< network byte order
    uint16_t hostPort;    ///< 0 for any free one, when adding
    uint16_t guestPort;   ///< 0 when removing
};

struct ForwardDone {
    uint32_t request;
    int32_t result; ///< the host port bound, 0 for one removed, or -1
};

enum class LogLevel : uint8_t { Info = 0, Warning = 1 };

struct LogLine {
    LogLevel level;
    std::string text;
};

/// Appends one frame to `out`.
void appendFrame(PacketBytes& out, Kind kind, PacketView body);
void appendStart(PacketBytes& out, const Start& start);
void appendForward(PacketBytes& out, Kind kind, const Forward& forward);
void appendForwardDone(PacketBytes& out, const ForwardDone& done);
void appendLog(PacketBytes& out, const LogLine& line);

/// Each parser answers nothing for a body of the wrong size or content.
std::optional<Start> parseStart(PacketView body);
std::optional<Forward> parseForward(PacketView body);
std::optional<ForwardDone> parseForwardDone(PacketView body);
std::optional<LogLine> parseLog(PacketView body);

/// Cuts a stream of bytes into frames. A frame larger than `kMaxFrameSize`, or of no size, breaks the stream.
class FrameReader {
public:
    struct Frame {
        Kind kind;
        PacketView body; ///< valid until the next call of `space`
    };

    /// Where to read into: room for at least `count` more bytes, to be confirmed with `received`.
    std::span<uint8_t> space(size_t count);
    void received(size_t count);

    /// The next whole frame, if any.
    std::optional<Frame> next();
    bool isBroken() const { return m_broken; }
    /// The bytes received and not yet handed out as frames.
    size_t pending() const { return m_end - m_start; }

private:
    PacketBytes m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    bool m_broken = false;
};

} // namespace stack_protocol
