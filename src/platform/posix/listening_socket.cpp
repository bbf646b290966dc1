/*
 * Asks the system about a socket that is already open, and sets how many connections may wait on
 * it.
 */
#include "platform/posix/listening_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

std::optional<uint16_t> listeningPort(int descriptor)
{
    int listens = 0;
    socklen_t size = sizeof listens;
    // SO_ACCEPTCONN is 0 for a connected or merely bound socket.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listens, &size) != 0 || !listens)
        return std::nullopt;

    sockaddr_in bound{};
    size = sizeof bound;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &size) != 0
        || bound.sin_family != AF_INET)
        return std::nullopt;
    return ntohs(bound.sin_port);
}

bool maximizeBacklog(int descriptor)
{
    // A second listen() on a listening socket only changes its backlog.
    return ::listen(descriptor, SOMAXCONN) == 0;
}

} // namespace platform
