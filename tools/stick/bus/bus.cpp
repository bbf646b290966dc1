#include "bus/bus.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bus {
namespace {

/// A socket address holds about a hundred characters, so the folder is named by a descriptor.
Fd attach(const std::filesystem::path& path, int socketType, int (*call)(int, const sockaddr*, socklen_t))
{
    const Fd parent(::open(path.parent_path().c_str(), O_PATH | O_CLOEXEC));
    const std::string name = "/proc/self/fd/" + std::to_string(parent.get()) + '/' + path.filename().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);

    Fd socket(::socket(AF_UNIX, socketType | SOCK_CLOEXEC, 0));
    if (call(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fd();
    return socket;
}

Io failure()
{
    return errno == EAGAIN || errno == EINTR ? Io::WouldBlock : Io::Closed;
}

} // namespace

std::filesystem::path folder()
{
    std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("tarnix-usb-" + std::to_string(getuid()));
    if (const char* chosen = std::getenv("TARNIX_USB_BUS"))
        path = chosen;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        path = std::filesystem::path(runtime) / "tarnix-usb";
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Fd listenAt(const std::filesystem::path& path, int socketType)
{
    ::unlink(path.c_str());
    Fd socket = attach(path, socketType, ::bind);
    return socket && ::listen(socket.get(), SOMAXCONN) == 0 ? std::move(socket) : Fd();
}

Fd connectTo(const std::filesystem::path& path, int socketType)
{
    return attach(path, socketType, ::connect);
}

Io sendPiece(int socket, Tag tag, std::span<const uint8_t> data)
{
    iovec parts[] = {{&tag, 1}, {const_cast<uint8_t*>(data.data()), data.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    return ::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 ? failure() : Io::Done;
}

Io receivePiece(int socket, Tag& tag, uint8_t* buffer, size_t& size)
{
    iovec parts[] = {{&tag, 1}, {buffer, kMaxPiece}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT);
    if (received <= 0)
        return received == 0 ? Io::Closed : failure();
    size = size_t(received) - 1;
    return Io::Done;
}

bool await(int fd, short events, int timeoutMs)
{
    pollfd watched{fd, events, 0};
    return ::poll(&watched, 1, timeoutMs) != 0;
}

} // namespace bus
