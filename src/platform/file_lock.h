#pragma once

#include "platform/posix/file_descriptor.h"

#include <QString>

#include <chrono>

namespace platform {

/// An exclusive lock on a file, held until the object goes or the process ends, however it ends, so that
/// no lock is ever left behind. The file holds nothing and is never synced, so taking the lock does not
/// wait for the disk.
class FileLock {
public:
    /// Waits at most `patience` for a process that holds the lock. isHeld() says whether it was taken.
    FileLock(const QString& path, std::chrono::milliseconds patience);

    bool isHeld() const { return bool(m_file); }
    /// Not held, as another process held it all along; otherwise the file cannot be made or locked at all
    /// (a file system without locks), and error() says why.
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    int error() const { return m_error; }

private:
    FileDescriptor m_file;
    bool m_heldElsewhere = false;
    int m_error = 0;
};

} // namespace platform
