#include "platform/open_file_limit.h"

#include "platform/file_descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>

namespace platform {

size_t raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlimit raised{limit.rlim_max, limit.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur;
}

bool canOpenAnotherFile()
{
    const FileDescriptor probe(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    return probe || (errno != EMFILE && errno != ENFILE);
}

} // namespace platform
