#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

[[noreturn]] inline void throwSystemError(int code)
{
    throw std::system_error(code, std::generic_category());
}

/// Makes a system call, again if a signal interrupts it, and throws when it fails.
auto checked(auto systemCall)
{
    while (true) {
        const auto result = systemCall();
        if (result >= 0)
            return result;
        if (errno != EINTR)
            throwSystemError(errno);
    }
}

} // namespace platform
