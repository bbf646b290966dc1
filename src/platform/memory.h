#pragma once

#include <cstddef>

namespace platform {

/// Overwrites memory with zeros, in a way that the compiler may not optimise away.
void wipeMemory(void* data, size_t size);

/// Makes a large buffer that is not yet touched cheaper to fill and to read at random, where the system can.
void preferLargePages(void* data, size_t size);

} // namespace platform
