/*
 * Runs single system calls in forked children that have installed the filter, and checks which get
 * through, which fail with EPERM and which end the process with SIGSYS. Each Probe holds a call
 * and the result it should have; confined runs it and turns the child's end into one number.
 * Forking keeps the test process itself unfiltered.
 */
#include "platform/posix/confinement.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace confinement = platform::confinement;

/// The exit code of a probe whose call was refused with EPERM.
constexpr int kRefused = 0;
constexpr int kAllowed = 1;
// Failed for another reason than EPERM, so that a bad descriptor, say, does not pass for a
// refusal.
constexpr int kOtherwise = 2;
constexpr int kNotFiltered = 3;

// Reads errno, so the call has to be made directly in the argument, with nothing in between.
int outcome(long result)
{
    if (result >= 0)
        return kAllowed;
    return errno == EPERM ? kRefused : kOtherwise;
}

/// What becomes of a probe run in a child that filtered its system calls first: its exit code, or the
/// signal that ended it, negated.
int confined(const std::function<int()>& probe)
{
    // The child leaves by _exit, which skips the exit handlers and the buffered output it
    // inherited from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(confinement::filterSystemCalls() ? probe() : kNotFiltered);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Signals come out negative and exit codes do not, so -SIGSYS cannot be mistaken for one of
    // the codes above.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

struct Probe {
    const char* name;
    std::function<int()> call;
    int expected;
};

class ConfinementTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!confinement::canFilterSystemCalls())
            GTEST_SKIP() << "built without a system call filter";
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(::openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when the descriptors may still be
        // -1.
        for (const int descriptor : {terminal, terminalSide}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }

    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }

    QTemporaryDir folder;
    int terminal = -1;
    int terminalSide = -1;
};

TEST_F(ConfinementTest, TheStackMayUseInternetSocketsAndReadFilesButNotWriteStartOrTypeIntoATerminal)
{
    const std::string existing = path("existing");
    ::close(::open(existing.c_str(), O_WRONLY | O_CREAT, 0600));
    const std::string created = path("created");
    // A local copy, because a lambda cannot capture a member by name.
    const int terminalSide = this->terminalSide;
    const Probe probes[] = {
        {"reads a file", [&] { return outcome(::open(existing.c_str(), O_RDONLY)); }, kAllowed},
        {"opens an internet socket", [] { return outcome(::socket(AF_INET, SOCK_STREAM, 0)); }, kAllowed},
        {"asks a socket what waits on it",
         [] {
             // The same system call as in the terminal probes below, but with a request that is
             // allowed: the filter has to tell requests apart, not just calls.
             int waiting = 0;
             return outcome(::ioctl(::socket(AF_INET, SOCK_DGRAM, 0), FIONREAD, &waiting));
         },
         kAllowed},
        {"opens a file for writing", [&] { return outcome(::open(existing.c_str(), O_WRONLY)); }, kRefused},
        {"opens a file for reading and writing", [&] { return outcome(::open(existing.c_str(), O_RDWR)); },
         kRefused},
        {"creates a file", [&] { return outcome(::open(created.c_str(), O_RDONLY | O_CREAT, 0600)); },
         kRefused},
        {"removes a file", [&] { return outcome(::unlink(existing.c_str())); }, kRefused},
        {"opens a local socket", [] { return outcome(::socket(AF_UNIX, SOCK_STREAM, 0)); }, kRefused},
        {"opens a netlink socket", [] { return outcome(::socket(AF_NETLINK, SOCK_RAW, 0)); }, kRefused},
        {"starts a process", [] { return outcome(::fork()); }, kRefused},
        {"starts a process by clone", [] { return outcome(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); },
         kRefused},
        {"starts a thread",
         [] {
             // pthread_create returns its error instead of setting errno, and any error counts as
             // refused here.
             pthread_t thread{};
             errno = ::pthread_create(
                 &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
             return errno == 0 ? kAllowed : kRefused;
         },
         kRefused},
        {"types into a terminal",
         [terminalSide] {
             // TIOCSTI puts a byte into the terminal's input as if it had been typed there.
             const char key = 'x';
             return outcome(::ioctl(terminalSide, TIOCSTI, &key));
         },
         kRefused},
        {"asks a terminal its size",
         [terminalSide] {
             winsize size{};
             return outcome(::ioctl(terminalSide, TIOCGWINSZ, &size));
         },
         kRefused},
        {"starts a program",
         [] {
             // If execve went through, the child would become /bin/true and exit with 0, the value
             // of kRefused. Expecting the signal keeps the two apart.
             char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
             return outcome(::execve("/bin/true", arguments, nullptr));
         },
         -SIGSYS},
        {"looks into another process",
         [] { return outcome(::ptrace(PTRACE_ATTACH, ::getppid(), nullptr, nullptr)); }, -SIGSYS},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(confined(probe.call), probe.expected) << "when the stack " << probe.name;
    EXPECT_TRUE(std::filesystem::exists(existing)) << "the file stays";
    EXPECT_FALSE(std::filesystem::exists(created));
}

} // namespace
