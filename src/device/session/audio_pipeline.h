#pragma once

#include "core/owning_thread.h"

#include <functional>

class AacPlayer;
class ReadAudioCmdHandler;

/// Decodes and plays the device's sound, on a thread for each, for as long as it exists.
class AudioPipeline {
public:
    /// `decoderFailed` is called on the creating thread with the reason, unless this object has gone.
    AudioPipeline(const ReadAudioCmdHandler* source, std::function<void(const QString&)> decoderFailed);
    /// Does not wait for a sound server that does not answer.
    ~AudioPipeline();
    Q_DISABLE_COPY_MOVE(AudioPipeline)

    /// Moves to the host's new default output, without waiting for it.
    void reopenOutput();

private:
    QObject m_receiver; ///< on the creating thread; ends the calls still queued to it
    OwningThread m_playerThread{QStringLiteral("tarnix-audio-player")};
    OwningThread m_decoderThread{QStringLiteral("tarnix-audio-decoder")}; ///< ends first: it calls the player
    AacPlayer* m_player;
};
