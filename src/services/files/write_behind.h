#pragma once

#include "platform/regular_file.h"

/// Keeps what a long write puts into the page cache on its way to the disk, so that the sync that
/// ends the write finds little left to do, and the dirty pages of one file stay few.
class WriteBehind {
public:
    /// About what the disk takes in a few hundredths of a second.
    static constexpr qint64 kStepBytes = 8 << 20;

    /// After a write to `file` that reached `end`. Throws std::system_error as a write would.
    void wrote(platform::RegularFile& file, qint64 end)
    {
        if (end < m_started + kStepBytes)
            return;
        // The step before is given the time of this one to arrive, so the writer seldom waits.
        file.writeBack(m_started, end);
        m_started = end;
    }

private:
    qint64 m_started = 0; ///< What the disk has been asked for.
};
