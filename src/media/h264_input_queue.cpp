#include "media/h264_input_queue.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int kFlagsSize = 4;
constexpr quint64 kDropsPerLogLine = 64;

} // namespace

H264InputQueue::H264InputQueue(std::function<bool()> schedulePass)
    : m_schedulePass(std::move(schedulePass))
{
}

void H264InputQueue::push(QSharedPointer<bytes> data, int offset)
{
    if (!data || offset < 0 || size_t(offset) > data->size())
        return;
    const quint32 flags = offset >= kFlagsSize ? readUInt32LE(*data, offset - kFlagsSize) : 0;

    const QMutexLocker lock(&m_mutex);
    if (!m_schedulePass || !makeRoomFor(flags))
        return;
    m_queue.append({std::move(data), offset, flags});
    if (!m_decodeScheduled)
        m_decodeScheduled = m_schedulePass();
}

std::optional<QueuedH264Packet> H264InputQueue::take()
{
    const QMutexLocker lock(&m_mutex);
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    m_decodeScheduled = false;
    return std::nullopt;
}

void H264InputQueue::reset()
{
    const QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_decodeScheduled = false;
    m_dropCount = 0;
}

void H264InputQueue::close()
{
    const QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_schedulePass = nullptr;
}

bool H264InputQueue::makeRoomFor(quint32 flags)
{
    if (m_queue.size() < kMaxQueuedInputs)
        return true;

    constexpr quint32 kEssential = QueuedH264Packet::kKeyFrame | QueuedH264Packet::kCodecConfig;
    const quint32 kept = flags & kEssential ? QueuedH264Packet::kCodecConfig : kEssential;
    const auto victim
        = std::find_if(m_queue.cbegin(), m_queue.cend(),
                       [kept](const QueuedH264Packet& queued) { return !(queued.flags & kept); });
    if (victim == m_queue.cend()) {
        countDrop("Drop H264 input because decoder queue is full, count:");
        return false;
    }
    m_queue.erase(victim);
    countDrop("Drop queued H264 frame to bound decoder latency, count:");
    return true;
}

void H264InputQueue::countDrop(const char* message)
{
    if (++m_dropCount == 1 || m_dropCount % kDropsPerLogLine == 0)
        qInfo() << message << m_dropCount;
}
