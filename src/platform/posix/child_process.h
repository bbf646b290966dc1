#pragma once

#include "platform/posix/file_descriptor.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

/// A program that this one starts and owns: it is ended and waited for when this object goes.
/// Its descriptor 3 is one end of a local stream socket pair; the other end is `link`. Its input and output
/// are the null device, and it runs in a session of its own, without a terminal.
class ChildProcess {
public:
    /// The descriptor under which the child finds its end of the link.
    static constexpr int kLinkDescriptor = 3;

    /// Nothing when the program cannot be started; errno tells why.
    static std::optional<ChildProcess> start(const std::string& program);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    /// This side of the link, non-blocking.
    FileDescriptor& link() { return m_link; }
    /// Readable once the child has ended; -1 where the system offers no such descriptor.
    int endNotice() const { return m_endNotice.get(); }

    /// Ends the child at once; `howItEnded` then tells.
    void kill();
    /// How the child ended, such as "killed by signal 9 (Killed)", once it has; nothing while it runs.
    std::optional<std::string> howItEnded();

private:
    ChildProcess(pid_t pid, FileDescriptor link, FileDescriptor endNotice);
    void endAndWait();

    pid_t m_pid = -1;
    FileDescriptor m_link;
    FileDescriptor m_endNotice;
    std::optional<std::string> m_end;
};

} // namespace platform
