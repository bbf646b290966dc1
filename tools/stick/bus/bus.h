#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

/// The simulated USB bus, which is a folder. A stick that is plugged in keeps two files there:
/// NAME.device, a `DeviceRecord` that it holds locked, and NAME.socket, its two bulk endpoints.
namespace bus {

/// $TARNIX_USB_BUS, or else a folder in the user's runtime folder. Created if need be.
std::filesystem::path folder();

enum class Function : uint8_t { None, MassStorage, CommandChannel };

/// Mapped into both processes. Only the stick writes it.
struct DeviceRecord {
    uint16_t vendorId;
    uint16_t productId;
    uint8_t busNumber;
    uint8_t address;
    uint8_t speed;
    Function function;
    char serial[127];
    std::atomic_bool present;
    std::atomic_bool accessDenied;
    std::atomic_bool frozen; ///< Takes no data and gives no status.
    std::atomic_uint8_t statusByte;

    size_t packetSize() const { return speed >= 4 ? 1024 : speed == 3 ? 512 : 64; }
};

/// The first byte of each message on the socket.
enum class Tag : uint8_t {
    Data,  ///< A run of USB packets. An empty or short last packet ends the transfer, as on the wire.
    Stall, ///< The stick halts its IN endpoint.
    Reset, ///< The host resets the interface; the stick echoes it once it has dropped what was queued.
};
constexpr size_t kMaxPiece = 64 * 1024;

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd& operator=(Fd other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd();

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

/// Both work with paths of any length, and give an invalid descriptor on failure.
Fd listenAt(const std::filesystem::path& path, int socketType);
Fd connectTo(const std::filesystem::path& path, int socketType);

enum class Io { Done, WouldBlock, Closed };
/// Neither blocks. `buffer` must hold `kMaxPiece` bytes.
Io sendPiece(int socket, Tag tag, std::span<const uint8_t> data);
Io receivePiece(int socket, Tag& tag, uint8_t* buffer, size_t& size);
/// Waits for `poll` events; -1 waits for as long as the socket is open.
bool await(int fd, short events, int timeoutMs);

} // namespace bus
