#include "device/link/send_queue.h"

#include <algorithm>
#include <mutex>

SendQueue::SendQueue(QObject* owner, Limits limits, Sender sender, SenderUnlessBusy senderUnlessBusy)
    : QObject(owner)
    , m_limits(limits)
    , m_sender(std::move(sender))
    , m_senderUnlessBusy(std::move(senderUnlessBusy))
{
}

bool SendQueue::admitLocked(bytes record)
{
    if (m_limits.whenFull == WhenFull::Drop && m_queuedBytes >= m_limits.queuedBytes) {
        if (!std::exchange(m_dropping, true))
            qWarning("Dropping packets: %zu bytes already wait for the stick", m_queuedBytes);
        if (!m_limits.beginsAnew || !m_limits.beginsAnew(record))
            return false;
        dropOlderBeginningLocked();
    }
    m_queuedBytes += weight(record);
    m_records.push_back(std::move(record));
    return true;
}

void SendQueue::dropOlderBeginningLocked()
{
    // The stream that it began is over, and no more than one beginning ever waits beyond the bound.
    const auto older = std::find_if(m_records.rbegin(), m_records.rend(), m_limits.beginsAnew);
    if (older == m_records.rend())
        return;
    const auto from = std::prev(older.base());
    for (auto record = from; record != m_records.end(); ++record)
        m_queuedBytes -= weight(*record);
    m_records.erase(from, m_records.end());
}

void SendQueue::push(bytes record)
{
    QMutexLocker lock(&m_mutex);
    if (!admitLocked(std::move(record)))
        return;
    if (m_limits.whenFull == WhenFull::Drop || m_queuedBytes < m_limits.queuedBytes) {
        scheduleLocked();
        return;
    }
    lock.unlock();
    sendNow();
}

void SendQueue::hold(bytes record)
{
    QMutexLocker lock(&m_mutex);
    if (!admitLocked(std::move(record)))
        return;
    if (m_limits.whenFull == WhenFull::SenderWaits && m_queuedBytes >= m_limits.queuedBytes) {
        lock.unlock();
        sendNow();
    }
}

void SendQueue::sendHereUnlessBusy(size_t mostBytes)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_records.empty())
            return;
        if (!m_senderUnlessBusy || m_queuedBytes > mostBytes) {
            scheduleLocked();
            return;
        }
    }
    std::unique_lock sending(m_sendMutex, std::try_to_lock);
    if (sending.owns_lock()) {
        bytes batch = takeBatch();
        if (batch.empty())
            return;
        const std::optional<bool> sent = m_senderUnlessBusy(batch);
        if (!sent) {
            putBack(std::move(batch));
        } else if (!*sent) {
            clear();
            return;
        }
    }
    schedule(); // what the link was busy for, and what came meanwhile
}

void SendQueue::pushAndSend(bytes record)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_queuedBytes += weight(record);
        m_records.push_back(std::move(record));
    }
    sendNow();
}

void SendQueue::sendNow()
{
    while (sendBatch()) {}
}

void SendQueue::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_records.clear();
    m_queuedBytes = 0;
}

void SendQueue::putBack(bytes batch)
{
    const QMutexLocker lock(&m_mutex);
    m_queuedBytes += weight(batch);
    m_records.push_front(std::move(batch));
}

void SendQueue::schedule()
{
    const QMutexLocker lock(&m_mutex);
    scheduleLocked();
}

void SendQueue::scheduleLocked()
{
    if (!m_records.empty() && !std::exchange(m_scheduled, true))
        QMetaObject::invokeMethod(this, &SendQueue::sendScheduled, Qt::QueuedConnection);
}

void SendQueue::sendScheduled()
{
    // One batch a turn: what was posted to this thread meanwhile then meets this queue's bound,
    // instead of piling up in the event queue, which has none.
    sendBatch();
    const QMutexLocker lock(&m_mutex);
    m_scheduled = false;
    m_dropping = m_dropping && !m_records.empty();
    scheduleLocked();
}

bool SendQueue::sendBatch()
{
    const QMutexLocker lock(&m_sendMutex);
    const bytes batch = takeBatch();
    if (batch.empty()) {
        emit nothingToSend();
        return false;
    }
    if (m_sender(batch))
        return true;
    // Each further batch would hold this thread for a whole time-out.
    clear();
    return false;
}

bytes SendQueue::takeBatch()
{
    const QMutexLocker lock(&m_mutex);
    bytes batch;
    size_t taken = 0;
    while (!m_records.empty()
           && (batch.empty() || taken + weight(m_records.front()) <= m_limits.batchBytes)) {
        bytes& record = m_records.front();
        taken += weight(record);
        if (batch.empty())
            batch = std::move(record);
        else
            batch.insert(batch.end(), record.begin(), record.end());
        m_records.pop_front();
    }
    m_queuedBytes -= taken;
    return batch;
}
