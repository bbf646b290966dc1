#pragma once

#include "media/sound_retry.h"

#include <QAudioFormat>
#include <QObject>
#include <QSharedPointer>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <atomic>
#include <memory>
#include <optional>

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

    /// Opens the output. Call on the player's thread, once `signalUpdataFormat` is connected. An output
    /// that cannot be opened, or that the sound server ends, is tried again for as long as the player lives.
    void initialize();
    /// Moves to whichever output is now the default, or tries at once to open one. Sound still queued is
    /// dropped.
    void reinitializeAudioOutput();
    /// From the decoder's thread, or any one thread, in the order of the sound. Dropped while no output is
    /// open, and beyond what the queue holds while the player's thread has yet to take it, as while that
    /// thread waits for the sound server; what came before the output opened is not played when it does.
    /// Late sound is of no use, and what a stick sends has a bound here.
    void playPcm(QSharedPointer<QByteArray> pcm);
    /// For a player that is about to go, from any thread: ends its wait for the sound server at once, and
    /// opens nothing more.
    void cancelWaits();

signals:
    void signalInitFinish();
    /// The format that `playPcm` expects from now on.
    void signalUpdataFormat(int channelCnt, AVSampleFormat sampleFormat, int sampleRate);

private:
    /// Says why it could not.
    std::optional<QString> reopenAudioOutput();
    std::optional<QString> openAudioOutput();
    bool chooseFormat(const platform::SoundDevice& device);
    void closeAudioOutput();
    void onOutputLost();
    /// `output` is the one that was open when the sound came; sound that came before this one opened is late.
    void queuePcm(const QSharedPointer<QByteArray>& pcm, quint64 output);

    const std::shared_ptr<platform::SoundCancellation> m_cancellation;
    bool m_initialized = false;
    bool m_reopening = false;
    SoundRetry m_retry;
    std::atomic<qint64> m_pcmOnTheWay = 0;    ///< bytes given to `playPcm` and not yet to the queue
    std::atomic<quint64> m_outputsOpened = 0; ///< changed on the player's thread only
    QAudioFormat m_format;
    std::unique_ptr<AudioIODevice> m_ioDevice;
    std::unique_ptr<platform::SoundStream> m_output;
};
