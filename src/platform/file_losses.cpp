/*
 * Keeps one record for the whole process, behind a single mutex, of lost files and of background
 * syncs still running. beginSync() and endSync() bracket a sync, and a failed one puts its file
 * among the lost. A caller that wants a settled answer calls awaitSyncs() before isLost().
 */
#include "platform/file_losses.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace platform::losses {
namespace {

struct Registry {
    std::mutex mutex; ///< Guards the two below.
    std::set<FileIdentity> lost;
    std::map<FileIdentity, int> syncsRunning;
    std::condition_variable syncEnded;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void markLost(const FileIdentity& entry)
{
    if (entry.isNone())
        return;
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.lost.insert(entry);
}

bool isLost(const FileIdentity& entry)
{
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return all.lost.contains(entry);
}

void giveUp(const FileIdentity& entry)
{
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.lost.erase(entry);
}

void forgetAll()
{
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.lost.clear();
}

void beginSync(const FileIdentity& file)
{
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    ++all.syncsRunning[file];
}

// Must be paired with an earlier beginSync() of the same file, whose count it lowers.
void endSync(const FileIdentity& file, bool failed)
{
    Registry& all = registry();
    {
        // The loss is recorded under the same lock that lowers the count, so a waiter that wakes
        // already finds it.
        const std::lock_guard lock(all.mutex);
        if (failed && !file.isNone())
            all.lost.insert(file);
        if (const auto running = all.syncsRunning.find(file); --running->second == 0)
            all.syncsRunning.erase(running);
    }
    // Waiters may be waiting for different files, so all are woken and each checks its own.
    all.syncEnded.notify_all();
}

void awaitSyncs(const FileIdentity& file)
{
    Registry& all = registry();
    std::unique_lock lock(all.mutex);
    all.syncEnded.wait(lock, [&] { return !all.syncsRunning.contains(file); });
}

} // namespace platform::losses
