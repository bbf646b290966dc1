/*
 * Turns queued AAC frames into PCM for the player. The reader's thread pushes into the queue,
 * whose callback posts a pass to this thread; each pass takes one frame, sends it to the codec and
 * runs what comes out through the resampler. The resampler is built late, because it needs both
 * the format of a decoded frame and the one the player reports. Until both are known, or while a
 * rebuild fails, decoded sound is discarded.
 */
#include "media/aac_decoder.h"

#include <QDebug>

extern "C" {
#include <libswresample/swresample.h>
}

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

constexpr AVRational kMicroseconds{1, 1'000'000};
constexpr int kNominalSampleRate = 44100;
constexpr int kSamplesPerFrame = 1024;
constexpr int kAssumedChannels = 2;
constexpr int kFailuresAlwaysLogged = 5;
constexpr int kFailuresPerLaterLine = 50;

AVChannelLayout defaultLayout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

} // namespace

void AacDecoder::ResamplerDeleter::operator()(SwrContext* resampler) const
{
    swr_free(&resampler);
}

AacDecoder::AacDecoder(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_shared<AacInputQueue>([this] {
        // The queue calls this on the pushing thread with its lock held, so it must only post:
        // running the pass here would lock the same mutex again in `take()`. The result tells the
        // queue whether a pass is really coming.
        return QMetaObject::invokeMethod(this, &AacDecoder::decodePending, Qt::QueuedConnection);
    }))
{
}

AacDecoder::~AacDecoder()
{
    {
        const QMutexLocker lock(&m_inputsMutex);
        for (const QMetaObject::Connection& input : m_inputs)
            disconnect(input);
    }
    // The pushing functors share the queue, which can therefore outlive the decoder. Closing it
    // drops the callback that holds `this`.
    m_queue->close();
}

void AacDecoder::initialize()
{
    if (m_codec)
        return;
    if (const QString failure = openCodec(); !failure.isEmpty()) {
        // A null codec is how `onAudioAacFrameRecv` knows to drop sound, and it lets a later
        // `initialize()` try again.
        m_codec.reset();
        qWarning().noquote() << "Cannot start the AAC decoder:" << failure;
        emit initializationFailed(u"start audio decoder failed: %1"_s.arg(failure));
        return;
    }
    emit singalInitFinish();
}

QString AacDecoder::openCodec()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec)
        return u"the library has no AAC decoder"_s;
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    // A failed packet or frame allocation leaves the codec null too, so the one check below covers
    // all three.
    m_codec = m_packet && m_frame ? allocateCodecContext(codec) : nullptr;
    if (!m_codec)
        return avErrorString(AVERROR(ENOMEM));

    m_codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_codec->flags2 |= AV_CODEC_FLAG2_FAST;
    m_codec->pkt_timebase = kMicroseconds;
    m_codec->time_base = {1, kNominalSampleRate};
    const int code = avcodec_open2(m_codec.get(), codec, nullptr);
    return code < 0 ? avErrorString(code) : QString();
}

void AacDecoder::onAudioAacFrameRecv(QSharedPointer<bytes> msg, int offset, int len, uint64_t timestamp)
{
    // The signs are checked before the conversion to `size_t`, where a negative value would turn
    // huge. The sum is then made in `size_t`, as two large ints could overflow. An offset of 100
    // with a length of 50 needs a buffer of at least 150 bytes.
    if (m_codec && msg && offset >= 0 && len > 0 && size_t(offset) + size_t(len) <= msg->size())
        decodeFrame(msg->data() + offset, len, timestamp);
}

void AacDecoder::decodePending()
{
    const std::optional<QueuedAacFrame> frame = m_queue->take();
    // An empty `take()` has also marked the pass as ended, so returning without posting is right:
    // the next push starts a new chain.
    if (!frame)
        return;
    onAudioAacFrameRecv(frame->data, frame->offset, frame->size, frame->timestamp);

    // Going through the event loop lets a new output format in, however fast the frames come.
    QMetaObject::invokeMethod(this, &AacDecoder::decodePending, Qt::QueuedConnection);
}

void AacDecoder::onAudioDeviceFormatRecv(int channelCnt, AVSampleFormat sampleFormat, int sampleRate)
{
    qInfo() << "Audio Format Upate: rate-" << sampleRate << "channelCnt-" << channelCnt << "sampleFormat-"
            << sampleFormat;
    m_output = {channelCnt, sampleFormat, sampleRate};
    // The resampler is not touched here. The next decoded frame rebuilds it, when the source
    // format is known as well.
    m_formatChanged = true;
}

void AacDecoder::decodeFrame(const uint8_t* data, int len, uint64_t timestamp)
{
    int code = copyToPacket(m_packet.get(), data, len);
    if (code >= 0) {
        m_packet->pts = m_packet->dts = av_rescale(int64_t(timestamp), m_source.rate, kMicroseconds.den);
        m_packet->duration = kSamplesPerFrame;
        code = avcodec_send_packet(m_codec.get(), m_packet.get());
    }
    if (code < 0) {
        // A stick that sends garbage fails with every frame.
        if (const std::optional<uint64_t> count = m_sendFailures.count())
            qWarning() << "Error sending packet: " << code << "count" << *count;
        return;
    }
    // One packet may yield no frame or several, so the codec is drained until it has no more to
    // give. A frame for which no resampler is ready is still taken out, and its sound is lost.
    while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        if (prepareResampler())
            emitPcm();
    }
}

bool AacDecoder::prepareResampler()
{
    int channels = m_frame->ch_layout.nb_channels;
    if (channels <= 0)
        channels = m_codec->ch_layout.nb_channels > 0 ? m_codec->ch_layout.nb_channels : kAssumedChannels;
    const PcmFormat source{channels, AVSampleFormat(m_frame->format), m_frame->sample_rate};
    // The resampler is reused while neither side has changed; it keeps samples between frames,
    // which a needless rebuild would throw away.
    if (m_resampler && !m_formatChanged && source == m_source)
        return true;

    m_source = source;
    // The player has not reported a format yet. This is normal at the start, so the frame is
    // dropped without a warning.
    if (!m_resampler && !m_formatChanged)
        return false;
    m_formatChanged = rebuildResampler() != 0; // after a failure the next frame tries again
    return !m_formatChanged;
}

int AacDecoder::rebuildResampler()
{
    // An older resampler stays in place here, but is not used: the error keeps `m_formatChanged`
    // set, so the caller refuses the frame.
    if (!m_source.isValid() || !m_output.isValid()) {
        qWarning().noquote() << "Invalid resampler params:" << describeConversion();
        return AVERROR(EINVAL);
    }

    AVChannelLayout sourceLayout = defaultLayout(m_source.channels);
    AVChannelLayout outputLayout = defaultLayout(m_output.channels);
    SwrContext* resampler = nullptr;
    int code = swr_alloc_set_opts2(&resampler, &outputLayout, m_output.sampleFormat, m_output.rate,
                                   &sourceLayout, m_source.sampleFormat, m_source.rate, 0, nullptr);
    // Taken over before the check, so that the context is owned on every path. On failure the
    // library has set the pointer to null.
    m_resampler.reset(resampler);
    if (code < 0) {
        qWarning() << "Error set resampler opt:" << avErrorString(code);
        return code;
    }

    code = swr_init(resampler);
    if (code >= 0)
        return 0;
    // Shared by all decoders, hence atomic. Counting from 0, the failures 0 to 4 are logged, then
    // 50, 100 and so on.
    static std::atomic_int failures = 0;
    if (const int count = failures++; count < kFailuresAlwaysLogged || count % kFailuresPerLaterLine == 0) {
        qWarning().noquote() << "Failed to initialize resampler:" << avErrorString(code)
                             << describeConversion() << "count" << count;
    }
    m_resampler.reset();
    return code;
}

QString AacDecoder::describeConversion() const
{
    return QString::asprintf("srcCh %d dstCh %d srcRate %d dstRate %d srcFmt %d dstFmt %d", m_source.channels,
                             m_output.channels, m_source.rate, m_output.rate, m_source.sampleFormat,
                             m_output.sampleFormat);
}

void AacDecoder::emitPcm()
{
    // The output must have room for the samples the resampler still holds as well as the new ones.
    // With no delay, 1024 samples from 48000 to 44100 Hz make 940.8, rounded up to 941; in stereo
    // float, at 8 bytes a frame, that is 7528 bytes.
    const int64_t waiting = swr_get_delay(m_resampler.get(), m_source.rate) + m_frame->nb_samples;
    const int capacity = int(av_rescale_rnd(waiting, m_output.rate, m_source.rate, AV_ROUND_UP));
    const qsizetype bytesPerFrame
        = qsizetype(m_output.channels) * av_get_bytes_per_sample(m_output.sampleFormat);

    const auto pcm = QSharedPointer<QByteArray>::create(capacity * bytesPerFrame, '\0');
    // One pointer is enough because the output is interleaved; a planar format would need one for
    // each channel.
    auto* output = reinterpret_cast<uint8_t*>(pcm->data());
    const int converted
        = swr_convert(m_resampler.get(), &output, capacity,
                      const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
    // Zero is no error: the resampler may have kept all the input for later.
    if (converted <= 0)
        return;
    pcm->truncate(converted * bytesPerFrame);
    emit signalPcmReady(pcm);
}
