// Loaded by tools/crash from a thread of its own. While the loader holds its lock for the start of this
// library, which never ends, another thread that has blocked the alarm signal crashes: the copy that writes
// the report then waits for a lock that no thread of its own will give up.

#include <chrono>
#include <csignal>
#include <thread>

namespace {

[[gnu::no_sanitize("undefined")]] void writeThroughNull()
{
    int* volatile nothing = nullptr;
    *nothing = 1;
}

struct Stall {
    Stall()
    {
        std::thread([] {
            sigset_t alarm = {};
            sigemptyset(&alarm);
            sigaddset(&alarm, SIGALRM);
            pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
            writeThroughNull();
        }).detach();
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
} stall;

} // namespace
