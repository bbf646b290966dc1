#pragma once

#include <cstddef>

namespace platform {

/// Overwrites memory with zeros, in a way that the compiler may not optimise away.
void wipeMemory(void* data, size_t size);

} // namespace platform
