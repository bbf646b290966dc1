#pragma once

#include "core/bytes.h"

#include <QList>
#include <QMutex>
#include <QSharedPointer>

#include <functional>
#include <optional>

/// One packet of the screen stream. The buffer is the reader's own, shared and never copied.
struct QueuedH264Packet {
    static constexpr quint32 kKeyFrame = 1;
    static constexpr quint32 kCodecConfig = 2;

    QSharedPointer<bytes> data;
    int offset = 0; ///< Where the H.264 data begins; the four bytes before it hold the flags.
    quint32 flags = 0;
};

/// Carries the screen stream from the reader thread to the decoder thread. Thread-safe.
///
/// A full queue drops its oldest plain frame. A key frame goes only to make room for another key frame or
/// for codec configuration, which is never dropped once queued.
class H264InputQueue {
public:
    static constexpr qsizetype kMaxQueuedInputs = 16;

    /// `schedulePass` is called, under the queue's lock, when input arrives and no pass is outstanding.
    /// It returns whether a pass will run, which must then `take()` until the queue is empty.
    explicit H264InputQueue(std::function<bool()> schedulePass);

    void push(QSharedPointer<bytes> data, int offset);
    std::optional<QueuedH264Packet> take();
    void reset();

    /// Waits for a `push()` in progress. Afterwards input is discarded and `schedulePass` is not called
    /// again.
    void close();

private:
    bool makeRoomFor(quint32 flags);
    void countDrop(const char* message);

    QMutex m_mutex; // guards everything below
    std::function<bool()> m_schedulePass;
    QList<QueuedH264Packet> m_queue;
    bool m_decodeScheduled = false;
    quint64 m_dropCount = 0;
};
