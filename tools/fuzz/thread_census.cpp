/*
 * Takes the list of the process's threads from /proc when built, and the check reads it again
 * until it is no longer than it was then. The verdict rests on the number of threads, and the
 * names only serve the message on stderr.
 */
#include "fuzz/thread_census.h"

#include "fuzz/fuzz_target.h"
#include "support/files.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 5s;

QStringList threadNames()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names.append(readFile(QString("/proc/self/task/%1/comm").arg(task)).trimmed());
    return names;
}

} // namespace

ThreadCensus::ThreadCensus()
    : m_threads(threadNames())
{
}

void ThreadCensus::checkNothingOutlives() const
{
    // A thread that has been joined is still listed until the system has reaped it.
    QStringList left = threadNames();
    // The loop ends once the count is back or the deadline has passed, so only a real leftover
    // costs the full wait.
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         left.size() > m_threads.size() && std::chrono::steady_clock::now() < deadline; left = threadNames())
        std::this_thread::sleep_for(1ms);
    if (left.size() > m_threads.size())
        std::fprintf(stderr, "Threads after the session: %s\n", qPrintable(left.join(' ')));
    check(left.size() <= m_threads.size(), "no thread outlives its session");
}
