#pragma once

#include "core/owning_thread.h"

class AacPlayer;
class ReadAudioCmdHandler;

/// Decodes and plays the device's sound, on a thread for each, for as long as it exists.
class AudioPipeline {
public:
    explicit AudioPipeline(const ReadAudioCmdHandler* source);

    /// Moves to the host's new default output, without waiting for it.
    void reopenOutput();

private:
    OwningThread m_playerThread{QStringLiteral("tarnix-audio-player")};
    OwningThread m_decoderThread{QStringLiteral("tarnix-audio-decoder")};
    AacPlayer* m_player;
};
