/*
 * Stores the new descriptor before closing the old one; a negative value is not closed.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

namespace platform {

void FileDescriptor::reset(int descriptor)
{
    if (const int old = std::exchange(m_descriptor, descriptor); old >= 0)
        ::close(old);
}

} // namespace platform
