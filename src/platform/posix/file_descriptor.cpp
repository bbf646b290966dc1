#include "platform/posix/file_descriptor.h"

#include "platform/posix/system_error.h"

#include <unistd.h>

namespace platform {

void FileDescriptor::reset(int descriptor)
{
    if (const int old = std::exchange(m_descriptor, descriptor); old >= 0)
        ::close(old);
}

void FileDescriptor::close()
{
    // Linux releases the descriptor whatever close() answers, so it is never tried again.
    if (const int old = release(); old >= 0 && ::close(old) != 0)
        throwSystemError(errno);
}

} // namespace platform
