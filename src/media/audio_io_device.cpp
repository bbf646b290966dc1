#include "media/audio_io_device.h"

#include "media/repeated_log.h"

#include <algorithm>

namespace {

constexpr int kEmptyLogLimit = 5;

} // namespace

void AudioIODevice::appendPcm(QSharedPointer<QByteArray> pcm)
{
    if (!pcm || pcm->isEmpty() || pcm->size() > kCapacityBytes)
        return;

    QMutexLocker lock(&m_mutex);
    m_bufferedBytes += pcm->size();
    while (m_bufferedBytes > kCapacityBytes)
        m_bufferedBytes -= m_chunks.takeFirst().unreadBytes();
    m_chunks.append({std::move(pcm)});
    lock.unlock();

    // A sink that has once read nothing stops pulling until it hears this.
    emit readyRead();
}

void AudioIODevice::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_chunks.clear();
    m_bufferedBytes = 0;
}

qint64 AudioIODevice::bytesAvailable() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bufferedBytes;
}

qint64 AudioIODevice::readData(char* data, qint64 maxSize)
{
    const QMutexLocker lock(&m_mutex);
    if (m_chunks.isEmpty()) {
        // The sink reads ahead, so this happens several times a second even while the sound is unbroken.
        RepeatedLog::decoder().report("audio.queue.empty", kEmptyLogLimit, "Voice List data is null");
        return 0;
    }

    qint64 copied = 0;
    while (copied < maxSize && !m_chunks.isEmpty()) {
        PcmChunk& chunk = m_chunks.first();
        const qint64 count = std::min(maxSize - copied, chunk.unreadBytes());
        std::copy_n(chunk.data->constData() + chunk.readOffset, count, data + copied);
        chunk.readOffset += count;
        copied += count;
        if (chunk.unreadBytes() == 0)
            m_chunks.removeFirst();
    }
    m_bufferedBytes -= copied;
    return copied;
}
