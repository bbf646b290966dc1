#pragma once

#include <utility>

namespace platform {

/// The one owner of a file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_descriptor(other.release())
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return m_descriptor; }
    explicit operator bool() const { return m_descriptor >= 0; }

    int release() { return std::exchange(m_descriptor, -1); }
    /// Closes the one it holds without saying whether that went well: for paths that have
    /// nothing to report it to.
    void reset(int descriptor = -1);
    /// Closes the one it holds, and throws std::system_error when the system reports a failure,
    /// which for some file systems is the first word of a write that never reached the disk.
    void close();

private:
    int m_descriptor = -1;
};

} // namespace platform
