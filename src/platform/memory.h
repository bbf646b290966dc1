#pragma once

#include <cstddef>

namespace platform {

/// Overwrites memory with zeros, in a way that the compiler may not optimise away.
void wipeMemory(void* data, size_t size);

/// Gives the pages that the heap holds free back to the system, as after a burst of work that is over.
void returnFreeHeap();

/// Makes a large buffer that is not yet touched cheaper to fill and to read at random, where the system can.
void preferLargePages(void* data, size_t size);

} // namespace platform
