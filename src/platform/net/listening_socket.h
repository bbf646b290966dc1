#pragma once

#include <QtGlobal>

#include <optional>

namespace platform {

struct ListeningAddress {
    quint32 address; ///< IPv4, network byte order
    quint16 port;    ///< host byte order
};

/// Where the socket listens; nothing for a descriptor that is not a listening IPv4 socket.
std::optional<ListeningAddress> listeningAddress(int descriptor);

/// Lets as many connections wait on a listening socket as the system allows.
bool maximizeBacklog(int descriptor);

} // namespace platform
