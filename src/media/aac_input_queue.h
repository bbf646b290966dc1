#pragma once

#include "core/bytes.h"
#include "media/quiet_log.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>

#include <functional>
#include <optional>

/// One frame of the sound stream, inside the reader's buffer, which is shared and never copied.
struct QueuedAacFrame {
    QSharedPointer<bytes> data;
    int offset = 0;
    int size = 0;
    uint64_t timestamp = 0; ///< in microseconds
};

/// Carries the sound stream from the reader thread to the decoder thread. Thread-safe.
///
/// Holds at most `kMaxQueuedFrames` frames, and so at most as many of the reader's answers, which the
/// frames share. A frame that finds the queue full is dropped: sound that comes late is of no use, and
/// the reader must never wait for the decoder.
class AacInputQueue {
public:
    /// About 1.4 s of sound at 48 kHz, as much as the player's own buffer holds.
    static constexpr qsizetype kMaxQueuedFrames = 64;

    /// `schedulePass` is called, under the queue's lock, when a frame arrives and no pass is outstanding.
    /// It returns whether a pass will run, which must then `take()` until the queue is empty.
    explicit AacInputQueue(std::function<bool()> schedulePass);

    void push(QueuedAacFrame frame);
    std::optional<QueuedAacFrame> take();

    /// Waits for a `push()` in progress. Afterwards frames are discarded and `schedulePass` is not called
    /// again.
    void close();

private:
    QMutex m_mutex; // guards everything below
    std::function<bool()> m_schedulePass;
    QList<QueuedAacFrame> m_queue;
    bool m_passScheduled = false;
    QuietLog m_drops;
};
