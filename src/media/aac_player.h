#pragma once

#include <QAudioFormat>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <chrono>
#include <memory>

class AudioIODevice;

namespace platform {
class SoundStream;
struct SoundDevice;
} // namespace platform

/// Plays PCM on the computer's default output. Lives on a thread of its own.
class AacPlayer : public QObject {
    Q_OBJECT

public:
    explicit AacPlayer(QObject* parent = nullptr);
    ~AacPlayer() override;

    /// Opens the output. Call on the player's thread, once `signalUpdataFormat` is connected.
    void initialize();
    /// Moves to whichever output is now the default. Sound still queued is dropped. An output that cannot
    /// be opened is tried again for a few seconds.
    void reinitializeAudioOutput();
    /// Dropped while no output is open.
    void playPcm(QSharedPointer<QByteArray> pcm);

signals:
    void signalInitFinish();
    /// The format that `playPcm` expects from now on.
    void signalUpdataFormat(int channelCnt, AVSampleFormat sampleFormat, int sampleRate);

private:
    void reopenOrRetry(std::chrono::milliseconds retryDelay);
    bool reopenAudioOutput();
    bool openAudioOutput();
    bool chooseFormat(const platform::SoundDevice& device);
    void closeAudioOutput();

    bool m_initialized = false;
    bool m_reopening = false;
    QTimer m_retryTimer;
    QAudioFormat m_format;
    std::unique_ptr<AudioIODevice> m_ioDevice;
    std::unique_ptr<platform::SoundStream> m_output;
};
