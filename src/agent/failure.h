#pragma once

#include <type_traits>

/// Stores why an operation failed, if its caller wants to know, and gives the operation's result.
template <typename Text>
[[nodiscard]] bool failWith(Text* error, const std::type_identity_t<Text>& reason)
{
    if (error)
        *error = reason;
    return false;
}
