#pragma once

#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QSharedPointer>

/// The sound that waits for the audio sink to pull it. Thread-safe.
/// When the sink falls behind, the oldest chunks are dropped, so that playback stays close to live.
class AudioIODevice : public QIODevice {
public:
    static constexpr qint64 kCapacityBytes = 512 * 1024;

    using QIODevice::QIODevice;

    /// The chunk is shared, not copied. One that is larger than the capacity is dropped.
    void appendPcm(QSharedPointer<QByteArray> pcm);
    void clear();

    bool isSequential() const override { return true; }
    /// A pause in live sound is not its end. At an end, Qt 6.4 has the sound server drain the stream and
    /// then calls the sink back, even if that has been deleted meanwhile.
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    struct PcmChunk {
        qint64 unreadBytes() const { return data->size() - readOffset; }

        QSharedPointer<QByteArray> data;
        qint64 readOffset = 0;
    };

    mutable QMutex m_mutex; // guards the chunks and their byte count
    QList<PcmChunk> m_chunks;
    qint64 m_bufferedBytes = 0;
};
