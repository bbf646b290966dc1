#pragma once

#include <cstdint>

#include <optional>

namespace platform {

/// Nothing for a descriptor that is not a listening IPv4 socket.
std::optional<uint16_t> listeningPort(int descriptor);

/// Lets as many connections wait on a listening socket as the system allows.
bool maximizeBacklog(int descriptor);

} // namespace platform
