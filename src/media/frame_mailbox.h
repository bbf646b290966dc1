#pragma once

#include "media/ffmpeg.h"

#include <QMutex>

#include <utility>

/// Holds the newest decoded frame until the GUI thread comes for it. Thread-safe.
class FrameMailbox {
public:
    /// Drops the frame that was waiting. True when none was, so that the reader has to be woken.
    bool put(FramePtr frame)
    {
        const QMutexLocker lock(&m_mutex);
        std::swap(m_frame, frame);
        return !frame;
    }

    FramePtr take()
    {
        const QMutexLocker lock(&m_mutex);
        return std::move(m_frame);
    }

private:
    QMutex m_mutex;
    FramePtr m_frame;
};
