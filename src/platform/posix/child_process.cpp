/*
 * Starts a program with posix_spawn, holds its process id and reaps it. Control runs from `start`
 * through `howItEnded`, which polls, to the destructor, which kills and waits. An `m_pid` of -1
 * means that there is nothing to end, and a filled `m_end` that the process is already reaped; in
 * both cases no signal is sent, since the system may have given the number to another process.
 */
#include "platform/posix/child_process.h"

#include "platform/posix/stream_socket.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>

extern char** environ;

namespace platform {
namespace {

struct SpawnActions {
    SpawnActions()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnActions()
    {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
};

std::string describeEnd(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "killed by signal " + std::to_string(signal) + " (" + (name ? name : "unknown") + ")";
    }
    return "ended with status " + std::to_string(status);
}

} // namespace

std::optional<ChildProcess> ChildProcess::start(const std::string& program)
{
    auto ends = streamSocketPair();
    if (!ends)
        return std::nullopt;
    // `theirs` closes when this function returns, so that this process keeps no copy that would
    // hide the child's end from a reader of `ours`.
    auto& [ours, theirs] = *ends;

    // dup2 leaves the child's copy open across the start of the program, and only that one. Its input and
    // output are nothing of this program's, and in a session of its own it has no terminal to type into:
    // only its errors go where this program's go.
    SpawnActions spawn;
    if (::posix_spawn_file_actions_adddup2(&spawn.actions, theirs.get(), kLinkDescriptor) != 0
        || ::posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
        || ::posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0
        || ::posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSID) != 0)
        return std::nullopt;
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error and need not set errno, which callers of `start` read.
    if (const int error
        = ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, arguments, environ)) {
        errno = error;
        return std::nullopt;
    }
    // Where the call fails, -1 makes an empty FileDescriptor and the child still counts as
    // started.
    FileDescriptor endNotice(int(::syscall(SYS_pidfd_open, pid, 0)));
    return ChildProcess(pid, std::move(ours), std::move(endNotice));
}

ChildProcess::ChildProcess(pid_t pid, FileDescriptor link, FileDescriptor endNotice)
    : m_pid(pid)
    , m_link(std::move(link))
    , m_endNotice(std::move(endNotice))
{
}

// The -1 left in `other` keeps its destructor from killing the child that has moved.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_link(std::move(other.m_link))
    , m_endNotice(std::move(other.m_endNotice))
    , m_end(std::move(other.m_end))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far must end before its process id is overwritten, or it would run on
        // unreaped.
        endAndWait();
        m_pid = std::exchange(other.m_pid, -1);
        m_link = std::move(other.m_link);
        m_endNotice = std::move(other.m_endNotice);
        m_end = std::move(other.m_end);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    endAndWait();
}

void ChildProcess::kill()
{
    if (m_pid > 0 && !m_end)
        ::kill(m_pid, SIGKILL);
}

std::optional<std::string> ChildProcess::howItEnded()
{
    if (m_pid <= 0 || m_end)
        return m_end;
    int status = 0;
    pid_t ended = 0;
    // WNOHANG yields 0 while the child runs, and then `m_end` stays empty.
    while ((ended = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
    if (ended == m_pid)
        m_end = describeEnd(status);
    else if (ended < 0) // reaped elsewhere: nothing more can be learnt
        m_end = "ended";
    return m_end;
}

void ChildProcess::endAndWait()
{
    m_link.reset();
    if (m_pid <= 0 || m_end)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // A signal may interrupt the wait; giving up then would leave a zombie behind.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
}

} // namespace platform
