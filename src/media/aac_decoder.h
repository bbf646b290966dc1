#pragma once

#include "core/bytes.h"
#include "media/ffmpeg.h"

#include <QObject>
#include <QSharedPointer>

struct SwrContext;

/// Decodes the device's AAC sound into the format that `AacPlayer` plays. Lives on a thread of its own.
/// Sound that arrives before the player has reported its format is dropped.
class AacDecoder : public QObject {
    Q_OBJECT

public:
    explicit AacDecoder(QObject* parent = nullptr);
    ~AacDecoder() override;

    /// Opens the codec, and then emits `singalInitFinish`, or `initializationFailed`. Call on the decoder's
    /// thread.
    void initialize();

public slots:
    /// `offset` and `len` locate one ADTS frame in `msg`; `timestamp` is in microseconds.
    void onAudioAacFrameRecv(QSharedPointer<bytes> msg, int offset, int len, uint64_t timestamp);
    void onAudioDeviceFormatRecv(int channelCnt, AVSampleFormat sampleFormat, int sampleRate);

signals:
    void singalInitFinish();
    /// The decoder cannot take any sound; `reason` says why.
    void initializationFailed(const QString& reason);
    /// Interleaved samples in the player's format.
    void signalPcmReady(QSharedPointer<QByteArray> pcm);

private:
    struct PcmFormat {
        bool operator==(const PcmFormat&) const = default;
        bool isValid() const { return channels > 0 && rate > 0 && sampleFormat != AV_SAMPLE_FMT_NONE; }

        int channels = 0;
        AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
        int rate = 0;
    };
    struct ResamplerDeleter {
        void operator()(SwrContext* resampler) const;
    };

    /// Empty on success, else the reason.
    QString openCodec();
    void decodeFrame(const uint8_t* data, int len, uint64_t timestamp);
    bool prepareResampler();
    int rebuildResampler();
    QString describeConversion() const;
    void emitPcm();

    CodecContextPtr m_codec;
    PacketPtr m_packet;
    FramePtr m_frame;
    std::unique_ptr<SwrContext, ResamplerDeleter> m_resampler;
    PcmFormat m_source;
    PcmFormat m_output;
    bool m_formatChanged = false;
};
