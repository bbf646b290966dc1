/*
 * Opens or creates the lock file and polls flock() without blocking until the lock is taken, the
 * patience runs out or another error occurs.
 */
#include "platform/file_lock.h"

#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{5};

} // namespace

FileLock::FileLock(const QString& path, std::chrono::milliseconds patience)
{
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file) {
        m_error = errno;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = errno;
            return;
        }
        // Checked after an attempt, so a patience of zero still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            m_heldElsewhere = true;
            return;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    // Before this line the local owner closes the descriptor on each early return, which leaves
    // isHeld() false.
    m_file = std::move(file);
}

} // namespace platform
