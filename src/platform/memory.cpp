/*
 * Wraps three system memory calls: erasing bytes, trimming the heap and asking for large pages.
 */
#include "platform/memory.h"

#include <cstring>
#include <memory>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void wipeMemory(void* data, size_t size)
{
    if (size > 0)
        ::explicit_bzero(data, size);
}

void returnFreeHeap()
{
    ::malloc_trim(0);
}

void preferLargePages(void* data, size_t size)
{
    const auto pageSize = size_t(::sysconf(_SC_PAGESIZE));
    // madvise() needs a page-aligned start, so std::align() moves it up and shrinks size to match.
    // A block without one whole page is skipped.
    if (std::align(pageSize, pageSize, data, size))
        ::madvise(data, size - size % pageSize, MADV_HUGEPAGE);
}

} // namespace platform
