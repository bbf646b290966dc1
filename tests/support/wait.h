#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

/// Long enough for a loaded machine under the sanitizers; only a failing test waits it out.
inline constexpr std::chrono::milliseconds kPatience = 45s;

/// Runs the event loop, deferred deletions included, until the condition holds. False when it never did.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = kPatience);
