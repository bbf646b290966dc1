#include "frame_without_unwind_tables.h"
#include "platform/signal_stacks/signal_stacks.h"
#include "support/files.h"
#include "support/support.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

// The sanitizer gives each thread a signal stack of its own, which would take the place of the one tested.
extern "C" const char* __asan_default_options()
{
    return "use_sigaltstack=0";
}

namespace {

struct Range {
    quintptr begin = 0;
    quintptr end = 0;

    bool overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
};

/// What a thread sees of its own stacks.
struct Stacks {
    pid_t thread = 0;
    Range signalStack;
    Range threadGuard;   ///< beneath the thread's own stack
    QByteArray mappings; ///< of the process, while the thread ran
};

Stacks stacksOfThisThread()
{
    stack_t signalStack = {};
    ::sigaltstack(nullptr, &signalStack);
    pthread_attr_t attributes;
    ::pthread_getattr_np(::pthread_self(), &attributes);
    void* lowest = nullptr;
    size_t size = 0;
    size_t guard = 0;
    ::pthread_attr_getstack(&attributes, &lowest, &size);
    ::pthread_attr_getguardsize(&attributes, &guard);
    ::pthread_attr_destroy(&attributes);

    const auto begin = quintptr(signalStack.ss_sp);
    return {.thread = ::gettid(),
            .signalStack = {begin, begin + signalStack.ss_size},
            .threadGuard = {quintptr(lowest) - guard, quintptr(lowest)},
            .mappings = readFile("/proc/self/maps")};
}

/// Those of the mappings, in the form of /proc/self/maps, that the range touches.
QList<QByteArray> mappingsIn(const Range& range, const QByteArray& mappings = readFile("/proc/self/maps"))
{
    QList<QByteArray> found;
    for (const QByteArray& line : mappings.split('\n')) {
        const QList<QByteArray> bounds = line.split(' ').value(0).split('-');
        if (bounds.size() == 2
            && range.overlaps({bounds[0].toULongLong(nullptr, 16), bounds[1].toULongLong(nullptr, 16)}))
            found.append(line);
    }
    return found;
}

/// Left at the far end of a signal stack, where no handler's frame reaches.
constexpr char kMark[] = "signal stack of a thread that has ended";

/// By its mark, since the memory of a stack that has gone may be mapped again meanwhile for another use.
bool isStillMapped(const Range& signalStack)
{
    const QList<QByteArray> mappings = mappingsIn({signalStack.begin, signalStack.begin + sizeof kMark});
    return mappings.size() == 1 && mappings.first().split(' ').value(1).startsWith('r')
           && std::memcmp(reinterpret_cast<const void*>(signalStack.begin), kMark, sizeof kMark) == 0;
}

bool isInaccessible(const Range& range, const QByteArray& mappings)
{
    const QList<QByteArray> touched = mappingsIn(range, mappings);
    return std::all_of(touched.begin(), touched.end(),
                       [](const QByteArray& line) { return line.split(' ').value(1).startsWith("---"); });
}

enum class Ending { Returns, Exits, IsCancelled };
enum class Maker { Qt, CLibrary };

struct Way {
    const char* name;
    Maker maker;
    Ending ending;
    bool beneathFrameWithoutUnwindTables = false;
};

/// What the thread tells the test.
struct Thread {
    Way way;
    Stacks stacks;
    QSemaphore started;
};

void endAsItWasTold(void* context)
{
    auto& thread = *static_cast<Thread*>(context);
    thread.stacks = stacksOfThisThread();
    std::memcpy(reinterpret_cast<void*>(thread.stacks.signalStack.begin), kMark, sizeof kMark);
    thread.started.release();
    if (thread.way.ending == Ending::Exits)
        ::pthread_exit(nullptr);
    while (thread.way.ending == Ending::IsCancelled)
        ::pause(); // a cancellation point
}

void* runThread(void* context)
{
    if (static_cast<Thread*>(context)->way.beneathFrameWithoutUnwindTables)
        callWithoutUnwindTables(endAsItWasTold, context);
    else
        endAsItWasTold(context);
    return nullptr;
}

/// Not QThread::create, whose std::future the sanitizer takes to fault when pthread_exit passes it.
class QtThread : public QThread {
public:
    explicit QtThread(Thread& thread)
        : m_thread(thread)
    {
    }

private:
    void run() override { runThread(&m_thread); }

    Thread& m_thread;
};

/// Starts a thread that ends the way it is told, and waits until it has ended.
Stacks runToItsEnd(const Way& way)
{
    Thread thread{.way = way, .stacks = {}, .started = QSemaphore()};
    if (way.maker == Maker::Qt) {
        QtThread qThread(thread);
        qThread.start();
        thread.started.acquire();
        if (way.ending == Ending::IsCancelled)
            qThread.terminate();
        qThread.wait();
    } else {
        pthread_t handle;
        EXPECT_EQ(::pthread_create(&handle, nullptr, runThread, &thread), 0);
        thread.started.acquire();
        if (way.ending == Ending::IsCancelled)
            ::pthread_cancel(handle);
        ::pthread_join(handle, nullptr);
    }
    // QThread::wait returns before the thread runs its thread-specific destructors.
    const QString task = "/proc/self/task/" + QString::number(thread.stacks.thread);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(task); }));
    return thread.stacks;
}

// Qt waits for ever for a thread that leaves without unwinding its frames, so those are made outside Qt.
const Way kWaysToEnd[] = {
    {"returns", Maker::Qt, Ending::Returns},
    {"calls pthread_exit", Maker::Qt, Ending::Exits},
    {"is terminated", Maker::Qt, Ending::IsCancelled},
    {"is made outside Qt and returns", Maker::CLibrary, Ending::Returns},
    {"calls pthread_exit beneath a frame without unwind tables", Maker::CLibrary, Ending::Exits, true},
    {"is cancelled beneath a frame without unwind tables", Maker::CLibrary, Ending::IsCancelled, true},
};

} // namespace

TEST(SignalStacks, EachThreadHasOneBetweenGuardPagesAndNoneOutlivesIt)
{
    platform::giveEveryNewThreadASignalStack();
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    for (const Way& way : kWaysToEnd) {
        SCOPED_TRACE(way.name);
        const Stacks stacks = runToItsEnd(way);
        const Range signalStack = stacks.signalStack;
        ASSERT_GT(signalStack.end, signalStack.begin) << "the thread had no signal stack";

        EXPECT_TRUE(isInaccessible({signalStack.begin - page, signalStack.begin}, stacks.mappings));
        EXPECT_TRUE(isInaccessible({signalStack.end, signalStack.end + page}, stacks.mappings));
        // A frame that steps over the thread's guard page lands on another, not in the signal stack.
        const Range pastThreadGuard{stacks.threadGuard.begin - page, stacks.threadGuard.begin};
        EXPECT_FALSE(signalStack.overlaps(pastThreadGuard))
            << mappingsIn(pastThreadGuard, stacks.mappings).join('\n').constData();

        EXPECT_FALSE(isStillMapped(signalStack)) << "the signal stack outlived its thread";
    }
}
