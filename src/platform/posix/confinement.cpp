/*
 * Narrows what the calling process may do, through resource limits, process attributes and a
 * seccomp filter built with libseccomp. The steps are separate functions, and their order matters:
 * the filter does not list prctl or close_range, so `endWithParent` and `closeDescriptorsAbove`
 * fail once `filterSystemCalls` has succeeded. Without TARNIX_HAVE_SECCOMP the filter functions
 * return false and change nothing.
 */
#include "platform/posix/confinement.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>

#if TARNIX_HAVE_SECCOMP
#include <seccomp.h>

#include <memory>
#endif

namespace platform::confinement {

bool closeDescriptorsAbove(int highestKept)
{
    // The range includes both ends: with `highestKept` 3 it runs from 4 to the largest unsigned
    // number.
    return ::syscall(SYS_close_range, unsigned(highestKept + 1), ~0U, 0U) == 0;
}

bool limitResources(size_t openFiles, size_t memoryBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    memoryBytes = 0; // the sanitizer reserves terabytes of address space for its shadow of the memory
#endif
    bool limited = true;
    for (const auto& [resource, value] : {std::pair{RLIMIT_NOFILE, openFiles}, {RLIMIT_AS, memoryBytes}}) {
        if (value == 0)
            continue;
        const rlimit limit{rlim_t(value), rlim_t(value)};
        // setrlimit stands before `limited`, so that a failure for one resource does not skip the
        // other.
        limited = ::setrlimit(resource, &limit) == 0 && limited;
    }
    return limited;
}

bool endWithParent()
{
    // If the parent died before the first prctl, no signal will come; a parent id of 1 then shows
    // that init has taken the process over.
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::getppid() != 1;
}

bool surviveBrokenConnections()
{
    return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

#if TARNIX_HAVE_SECCOMP

namespace {

struct FilterDeleter {
    void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterDeleter>;

// Calls allowed whatever their arguments. Calls that depend on an argument, such as openat, ioctl
// and socket, get rules of their own below, since an entry here would let them through with any
// value.
constexpr int kAllowed[] = {
    // descriptors it holds
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(close),
    SCMP_SYS(fcntl),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(stat),
    SCMP_SYS(statx),
    // sockets
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(getsockname),
    SCMP_SYS(getpeername),
    SCMP_SYS(setsockopt),
    SCMP_SYS(getsockopt),
    SCMP_SYS(shutdown),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(recvmmsg),
    SCMP_SYS(sendmmsg),
    // waiting and time
    SCMP_SYS(epoll_create1),
    SCMP_SYS(epoll_wait),
    SCMP_SYS(epoll_pwait),
    SCMP_SYS(epoll_ctl),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(restart_syscall),
    // memory
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(madvise),
    SCMP_SYS(mprotect),
    SCMP_SYS(futex),
    SCMP_SYS(getrandom),
    // itself, and its end
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(tgkill),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(prlimit64),
    SCMP_SYS(getrlimit),
    SCMP_SYS(sched_yield),
    SCMP_SYS(uname),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// These end the process where the default would only return EPERM.
constexpr int kFatal[] = {
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
};

// Flags that must all be clear for an open to pass, O_RDONLY being 0. O_RDONLY | O_CLOEXEC passes,
// as O_CLOEXEC is outside the mask; O_WRONLY | O_CREAT leaves bits and fails with EPERM. O_TMPFILE
// contains the O_DIRECTORY bit, so an open with that flag fails too.
constexpr scmp_datum_t kWritingFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE;

// The flags are argument 2 of openat but argument 1 of open, which has no directory descriptor
// before the path.
bool allowReadingOpens(scmp_filter_ctx filter)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, kWritingFlags, O_RDONLY))
               == 0
           && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                               SCMP_A1(SCMP_CMP_MASKED_EQ, kWritingFlags, O_RDONLY))
                  == 0;
}

/// Only the bytes waiting on a socket, and its blocking: any other request, such as one that types into a
/// terminal or changes a network device, fails.
bool allowSocketRequests(scmp_filter_ctx filter)
{
    // Rules for the same call are alternatives: one match is enough.
    for (const unsigned long request : {FIONREAD, FIONBIO}) {
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                             SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(request)))
            != 0)
            return false;
    }
    return true;
}

// Other families, such as AF_UNIX, match no rule and get EPERM.
bool allowInternetSockets(scmp_filter_ctx filter)
{
    for (const int family : {AF_INET, AF_INET6}) {
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(socket), 1,
                             SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(family)))
            != 0)
            return false;
    }
    return true;
}

} // namespace

bool canFilterSystemCalls()
{
    return true;
}

bool filterSystemCalls()
{
    const Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!filter)
        return false;
    for (const int call : kAllowed) {
        if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0) != 0)
            return false;
    }
    for (const int call : kFatal) {
        if (seccomp_rule_add(filter.get(), SCMP_ACT_KILL_PROCESS, call, 0) != 0)
            return false;
    }
    // Rules take effect only at seccomp_load, so a failure before it leaves the process
    // unfiltered, and the caller learns of it by the false returned here.
    return allowReadingOpens(filter.get()) && allowSocketRequests(filter.get())
           && allowInternetSockets(filter.get()) && seccomp_load(filter.get()) == 0;
}

#else

bool canFilterSystemCalls()
{
    return false;
}

bool filterSystemCalls()
{
    return false;
}

#endif

} // namespace platform::confinement
