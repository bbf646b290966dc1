#pragma once

#include <QAudioFormat>
#include <QElapsedTimer>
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
class SoundCancellation;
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
    /// be opened is tried again for a few seconds, as is one that the sound server ends.
    void reinitializeAudioOutput();
    /// Dropped while no output is open.
    void playPcm(QSharedPointer<QByteArray> pcm);
    /// For a player that is about to go, from any thread: ends its wait for the sound server at once, and
    /// opens nothing more.
    void cancelWaits();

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
    void onOutputLost();

    const std::shared_ptr<platform::SoundCancellation> m_cancellation;
    bool m_initialized = false;
    bool m_reopening = false;
    QTimer m_retryTimer;
    QElapsedTimer m_playing;               ///< since the output last opened
    std::chrono::milliseconds m_lossDelay; ///< before the output that the server ended is opened again
    QAudioFormat m_format;
    std::unique_ptr<AudioIODevice> m_ioDevice;
    std::unique_ptr<platform::SoundStream> m_output;
};
