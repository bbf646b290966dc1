#include "platform/signal_stacks/signal_stacks.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

// A new thread starts without an alternate signal stack, whatever its creator had. So that every thread
// gets one, whoever starts it, this library defines the function that starts threads: the dynamic linker
// then binds every library's calls to it, and it hands each start on to the system's own.

namespace platform {
namespace {

constexpr size_t kSignalStackBytes = 256 * 1024;

std::atomic_bool forNewThreads;

size_t guardBytes()
{
    return size_t(::sysconf(_SC_PAGESIZE));
}

/// The stack lies between two guard pages. The one above matters as much as the one below: the kernel
/// tends to place the mapping right beneath the thread's own stack, whose single guard page a large
/// frame can step over.
size_t mappedBytes()
{
    return guardBytes() + kSignalStackBytes + guardBytes();
}

char* stackOf(void* mapping)
{
    return static_cast<char*>(mapping) + guardBytes();
}

/// Runs when the thread ends, whichever way: by returning, by pthread_exit, or cancelled, also where
/// the frames on the way have no unwind tables and so no destructor of theirs runs.
void releaseSignalStack(void* mapping)
{
    stack_t current = {};
    // Whoever replaced this stack meanwhile owns the one in use.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == stackOf(mapping)) {
        const stack_t none{.ss_sp = nullptr, .ss_flags = SS_DISABLE, .ss_size = 0};
        ::sigaltstack(&none, nullptr);
    }
    ::munmap(mapping, mappedBytes());
}

/// Holds each thread's mapping until the thread ends. Null where the system has no key to spare.
const pthread_key_t* stackOwner()
{
    static pthread_key_t key;
    static const bool created = ::pthread_key_create(&key, releaseSignalStack) == 0;
    return created ? &key : nullptr;
}

void giveThisThreadASignalStack()
{
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return; // the thread has one already, such as a sanitizer's

    void* mapping = ::mmap(nullptr, mappedBytes(), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    const stack_t stack{.ss_sp = stackOf(mapping), .ss_flags = 0, .ss_size = kSignalStackBytes};
    const bool guarded = ::mprotect(mapping, guardBytes(), PROT_NONE) == 0
                         && ::mprotect(stackOf(mapping) + kSignalStackBytes, guardBytes(), PROT_NONE) == 0;
    if (!guarded || ::pthread_setspecific(*stackOwner(), mapping) != 0) {
        ::munmap(mapping, mappedBytes());
        return;
    }
    ::sigaltstack(&stack, nullptr);
}

using ThreadRoutine = void* (*)(void*);
using ThreadCreation = int (*)(pthread_t*, const pthread_attr_t*, ThreadRoutine, void*);

struct ThreadStart {
    ThreadRoutine routine;
    void* argument;
};

ThreadCreation libraryThreadCreation()
{
    static const auto creation = reinterpret_cast<ThreadCreation>(::dlsym(RTLD_NEXT, "pthread_create"));
    return creation;
}

void* runWithSignalStack(void* start)
{
    const ThreadStart work = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    giveThisThreadASignalStack();
    return work.routine(work.argument);
}

} // namespace

void giveEveryNewThreadASignalStack()
{
    if (stackOwner())
        forNewThreads = true;
}

} // namespace platform

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
                              void* (*routine)(void*), void* __restrict argument) noexcept
{
    using namespace platform;
    const ThreadCreation create = libraryThreadCreation();
    if (!create)
        return EAGAIN;
    auto* start = forNewThreads ? new (std::nothrow) ThreadStart{routine, argument} : nullptr;
    if (!start)
        return create(thread, attributes, routine, argument);
    const int result = create(thread, attributes, runWithSignalStack, start);
    if (result != 0)
        delete start;
    return result;
}
