#pragma once

#include "core/bytes.h"
#include "media/aac_input_queue.h"
#include "media/ffmpeg.h"
#include "media/quiet_log.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>

#include <memory>
#include <vector>

struct SwrContext;

/// Decodes the device's AAC sound into the format that `AacPlayer` plays. Lives on a thread of its own.
/// Sound that arrives before the player has reported its format is dropped.
///
/// Frames from the device come through a bounded queue (`connectInput`), so that a stick cannot make
/// the host hold more than that while the decoder is behind.
class AacDecoder : public QObject {
    Q_OBJECT

public:
    explicit AacDecoder(QObject* parent = nullptr);
    ~AacDecoder() override;

    /// Opens the codec, and then emits `singalInitFinish`, or `initializationFailed`. Call on the decoder's
    /// thread.
    void initialize();

    /// Feeds the decoder from a `(QSharedPointer<bytes>, int offset, int len, uint64_t timestamp)` signal,
    /// through a queue of `AacInputQueue::kMaxQueuedFrames`. The signal's thread only queues each frame
    /// and never waits; the decoder's takes them one by one, between its other calls. Safe against the
    /// decoder being destroyed while that thread is delivering a frame.
    template <typename Sender, typename Signal>
    QMetaObject::Connection connectInput(const Sender* sender, Signal signal)
    {
        const auto push
            = [queue = m_queue](QSharedPointer<bytes> msg, int offset, int len, uint64_t timestamp) {
                  queue->push({std::move(msg), offset, len, timestamp});
              };
        const QMutexLocker lock(&m_inputsMutex);
        std::erase_if(m_inputs, [](const QMetaObject::Connection& input) { return !input; }); // senders gone
        return m_inputs.emplace_back(connect(sender, signal, this, push, Qt::DirectConnection));
    }

public slots:
    /// Decodes one frame at once. `offset` and `len` locate one ADTS frame in `msg`; `timestamp` is in
    /// microseconds.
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
    void decodePending();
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
    QuietLog m_sendFailures;

    const std::shared_ptr<AacInputQueue> m_queue;

    // Qt frees a functor at once when its receiver is destroyed, even while another thread is calling
    // it; a disconnection waits for the call. So the destructor disconnects these first.
    QMutex m_inputsMutex;
    std::vector<QMetaObject::Connection> m_inputs; ///< Guarded by m_inputsMutex.
};
