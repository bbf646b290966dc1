/*
 * Moves bytes over stream sockets without blocking and turns each result of recv or send into a
 * Transfer, from which callers tell a wait from a closed or failed link.
 */
#include "platform/posix/stream_socket.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {
namespace {

Transfer outcome(ssize_t result)
{
    if (result >= 0)
        return {Transfer::State::Done, size_t(result)};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {Transfer::State::WouldBlock};
    if (errno == EPIPE || errno == ECONNRESET)
        return {Transfer::State::Closed};
    return {Transfer::State::Failed};
}

} // namespace

Transfer receiveSome(int descriptor, std::span<uint8_t> into)
{
    const ssize_t result = ::recv(descriptor, into.data(), into.size(), MSG_DONTWAIT);
    // 0 bytes mean the end of the stream only if there was room for some; an empty `into` gives
    // Done with 0.
    return result == 0 && !into.empty() ? Transfer{Transfer::State::Closed} : outcome(result);
}

Transfer sendSome(int descriptor, std::span<const uint8_t> from)
{
    // MSG_NOSIGNAL turns SIGPIPE into EPIPE, which `outcome` reports as Closed.
    return outcome(::send(descriptor, from.data(), from.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
}

std::optional<std::pair<FileDescriptor, FileDescriptor>> streamSocketPair()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    std::pair pair{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    // Only the first end is made non-blocking; both close if this fails.
    if (::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK) != 0)
        return std::nullopt;
    return pair;
}

void shutdownStream(int descriptor)
{
    ::shutdown(descriptor, SHUT_RDWR);
}

bool endOfStreamWaits(int descriptor)
{
    char next = 0;
    return ::recv(descriptor, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace platform
