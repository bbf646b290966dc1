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

private:
    FileDescriptor m_file;
};

} // namespace platform
