/*
 * Raises the soft limit on open files to the hard one and remembers the first value it replaced,
 * which a forked child can put back.
 */
#include "platform/open_file_limit.h"

#include <algorithm>
#include <atomic>

#include <sys/resource.h>

namespace platform {
namespace {

/// The soft limit before the first raise, or 0 while it was never raised.
std::atomic<rlim_t> startSoftLimit = 0;
static_assert(std::atomic<rlim_t>::is_always_lock_free, "read between fork and exec");

} // namespace

size_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            rlim_t unset = 0;
            // Stores only over 0: a later raise cannot replace the value from the start.
            startSoftLimit.compare_exchange_strong(unset, limit.rlim_cur);
            limit = raised;
        }
    }
    return limit.rlim_cur;
}

void restoreStartOpenFileLimit()
{
    rlimit limit{};
    const rlim_t start = startSoftLimit.load();
    if (start == 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // A soft limit above the hard one is refused, and the hard one may have dropped since.
    limit.rlim_cur = std::min(start, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace platform
