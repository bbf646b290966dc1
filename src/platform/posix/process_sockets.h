#pragma once

#include <cstdint>
#include <sys/types.h>

namespace platform {

/// Whether `process` holds a TCP socket that listens on `port` of an IPv4 address.
/// False where that cannot be learnt, such as for a process of another user.
bool holdsListener(pid_t process, uint16_t port);

} // namespace platform
