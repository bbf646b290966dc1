#pragma once

#include "platform/regular_file.h"

/// Keeps what a long write puts into the page cache on its way to the disk, so that the sync that
/// ends the write finds little left to do, and the dirty pages of one file stay few.
///
/// Handing the pages to the disk is not enough: a disk with a cache of its own, as a virtual machine's
/// has, keeps them there until a sync asks for them, and the sync at the end then waits for all of the
/// file. So each step is also synced, on a thread of its own, while the next is written, unless the syncs of
/// other files take all the threads that there are for them.
class WriteBehind {
public:
    /// About what the disk takes in a few hundredths of a second.
    static constexpr qint64 kStepBytes = 8 << 20;

    WriteBehind() = default;
    /// `onLoss` runs on the sync's thread as soon as a sync on the way fails, for what must hear of a loss
    /// before anybody asks.
    explicit WriteBehind(std::function<void(const platform::FileIdentity&)> onLoss)
        : m_onLoss(std::move(onLoss))
    {
    }

    /// After a write to `file` that reached `end`. Throws std::system_error as a write would, also for
    /// a sync on the way that has failed.
    void wrote(platform::RegularFile& file, qint64 end)
    {
        if (end < m_started + kStepBytes)
            return;
        // The step before is given the time of this one to arrive, so the writer seldom waits.
        file.writeBack(m_started, end);
        m_started = end;
        if (!m_sync.valid() || isDone()) {
            takeSync();
            m_sync = file.syncInBackground(m_onLoss);
        }
    }

    /// Waits for the sync on its way, and throws std::system_error if it failed: the sync that ends the
    /// write may not hear of that failure again, so call this before it.
    void finish() { takeSync(); }

private:
    bool isDone() const { return m_sync.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    void takeSync()
    {
        if (m_sync.valid())
            std::exchange(m_sync, {}).get();
    }

    std::function<void(const platform::FileIdentity&)> m_onLoss;
    qint64 m_started = 0; ///< What the disk has been asked for.
    std::future<void> m_sync;
};
