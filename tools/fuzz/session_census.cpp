/*
 * Measures what a process holds before a session and checks that the session stays within bounds
 * and leaves nothing behind. The constructor takes the baseline, so it must run before the session
 * starts. Memory is compared with it on request, descriptors and watched objects once the session
 * has ended, with a wait because their release can lag.
 */
#include "fuzz/session_census.h"

#include "binder/binder_host_object.h"
#include "fuzz/fuzz_target.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <thread>

// Defined when the program runs under AddressSanitizer, which counts the memory in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 5s;

/// Those of files, folders and sockets. The event loops of threads hold others, and a pool keeps its
/// threads for a while after their work.
QStringList openDescriptors()
{
    QStringList open;
    for (const QFileInfo& descriptor : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files)) {
        const QString target = descriptor.symLinkTarget();
        // symLinkTarget() returns an absolute path, so the kind of descriptor is not at the start
        // of the text.
        if (!target.contains("anon_inode:") && !target.contains("pipe:"))
            open.append(descriptor.fileName() + " " + target);
    }
    return open;
}

size_t allocatedBytes()
{
    // The weak symbol is null without AddressSanitizer; both readings are then 0 and checkMemory()
    // passes.
    return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
}

} // namespace

SessionCensus::SessionCensus()
    : m_descriptors(openDescriptors())
    , m_allocatedBytes(allocatedBytes())
{
}

void SessionCensus::watch(const QWeakPointer<BinderHostObject>& object)
{
    const std::lock_guard lock(m_mutex);
    m_watched.push_back(object);
}

void SessionCensus::checkMemory() const
{
    check(allocatedBytes() <= m_allocatedBytes + kMaxSessionBytes, "a session's memory has a bound");
}

void SessionCensus::checkNothingOutlives()
{
    const auto allGone = [this] {
        const std::lock_guard lock(m_mutex);
        return std::ranges::all_of(m_watched, [](const auto& object) { return object.isNull(); });
    };
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        // processEvents() alone leaves deferred deletions pending when no event loop is running,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const bool settled = allGone() && openDescriptors().size() <= m_descriptors.size();
        if (settled || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(1ms);
    }
    check(allGone(), "no host object outlives its session");
    const QStringList left = openDescriptors();
    // Each text joins number and target, so a file reopened under another number is printed here
    // although the count below is unchanged.
    for (const QString& descriptor : left) {
        if (!m_descriptors.contains(descriptor))
            std::fprintf(stderr, "Open after the session: %s\n", qPrintable(descriptor));
    }
    check(left.size() <= m_descriptors.size(), "no descriptor outlives its session");
}
