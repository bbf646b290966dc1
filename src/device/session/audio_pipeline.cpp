#include "device/session/audio_pipeline.h"

#include "device/link/stream_handlers.h"
#include "media/aac_decoder.h"
#include "media/aac_player.h"

AudioPipeline::AudioPipeline(const ReadAudioCmdHandler* source,
                             std::function<void(const QString&)> decoderFailed)
    : m_player(m_playerThread.create<AacPlayer>())
{
    auto* decoder = m_decoderThread.create<AacDecoder>();
    QObject::connect(decoder, &AacDecoder::initializationFailed, &m_receiver, std::move(decoderFailed));
    // Straight from the decoder's thread, which ends before the player's: the player bounds what waits for
    // it.
    QObject::connect(decoder, &AacDecoder::signalPcmReady, m_player, &AacPlayer::playPcm,
                     Qt::DirectConnection);
    QObject::connect(m_player, &AacPlayer::signalUpdataFormat, decoder, &AacDecoder::onAudioDeviceFormatRecv);
    QObject::connect(decoder, &AacDecoder::singalInitFinish, decoder, [source, decoder] {
        decoder->connectInput(source, &ReadAudioCmdHandler::signalAudioFrameReady);
    });

    // Only now, or the decoder could miss the player's one report of its format and stay silent.
    QMetaObject::invokeMethod(decoder, &AacDecoder::initialize);
    QMetaObject::invokeMethod(m_player, &AacPlayer::initialize);
}

AudioPipeline::~AudioPipeline()
{
    m_player->cancelWaits(); // before its thread is joined
}

void AudioPipeline::reopenOutput()
{
    QMetaObject::invokeMethod(m_player, &AacPlayer::reinitializeAudioOutput);
}
