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

/// An alternate signal stack for the calling thread, as long as this lives, with a guard page beneath it.
class SignalStack {
public:
    SignalStack()
    {
        stack_t current = {};
        if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
            return; // the thread has one already, such as a sanitizer's

        void* memory = ::mmap(nullptr, mappedBytes(), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;
        const stack_t stack{
            .ss_sp = static_cast<char*>(memory) + guardBytes(), .ss_flags = 0, .ss_size = kSignalStackBytes};
        if (::mprotect(memory, guardBytes(), PROT_NONE) != 0 || ::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, mappedBytes());
            return;
        }
        m_memory = memory;
    }

    ~SignalStack()
    {
        if (!m_memory)
            return;
        stack_t current = {};
        // Whoever replaced this stack meanwhile owns the one in use.
        if (::sigaltstack(nullptr, &current) == 0
            && current.ss_sp == static_cast<char*>(m_memory) + guardBytes()) {
            const stack_t none{.ss_sp = nullptr, .ss_flags = SS_DISABLE, .ss_size = 0};
            ::sigaltstack(&none, nullptr);
        }
        ::munmap(m_memory, mappedBytes());
    }

    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    static size_t guardBytes() { return size_t(::sysconf(_SC_PAGESIZE)); }
    static size_t mappedBytes() { return guardBytes() + kSignalStackBytes; }

    void* m_memory = nullptr;
};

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
    // Also released when the thread ends by pthread_exit or is cancelled, both of which unwind.
    const SignalStack stack;
    return work.routine(work.argument);
}

} // namespace

void giveEveryNewThreadASignalStack()
{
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
