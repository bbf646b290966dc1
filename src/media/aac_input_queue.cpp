/*
 * A bounded queue under one mutex, with a flag that tells whether the consumer has already been
 * woken.
 */
#include "media/aac_input_queue.h"

#include <QDebug>

AacInputQueue::AacInputQueue(std::function<bool()> schedulePass)
    : m_schedulePass(std::move(schedulePass))
{
}

void AacInputQueue::push(QueuedAacFrame frame)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_schedulePass)
        return;
    if (m_queue.size() >= kMaxQueuedFrames) {
        if (const std::optional<uint64_t> dropped = m_drops.count())
            qInfo() << "Dropped" << *dropped << "AAC frames: the decoder is behind";
        return;
    }
    m_queue.append(std::move(frame));
    // If scheduling fails the flag stays false, and the next frame tries again.
    if (!m_passScheduled)
        m_passScheduled = m_schedulePass();
}

std::optional<QueuedAacFrame> AacInputQueue::take()
{
    const QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    // Cleared under the lock that found the queue empty, so a frame pushed right afterwards
    // schedules a new pass.
    m_passScheduled = false;
    return std::nullopt;
}

void AacInputQueue::close()
{
    const QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_schedulePass = nullptr;
}
