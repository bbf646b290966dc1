/*
 * Turns a series of images into an MP4 file through FFmpeg: an image is copied into a frame,
 * scaled into the encoder's size and pixel format, stamped with the elapsed time and encoded, and
 * the resulting packets go to the muxer. Opening sets up the muxer, the encoder, the file and the
 * frame, in that order. One frame and one packet are reused for the whole recording. `finish()`
 * drains the encoder and writes the trailer, which completes the file.
 */
#include "media/recording_context.h"

#include "media/frame_converter.h"
#include "media/h264_encoders.h"
#include "media/repeated_log.h"

#include <QDebug>
#include <QDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace {

constexpr int kOnceLogLimit = 3;   // for failures that end a recording
constexpr int kRepeatLogLimit = 5; // for those that can come with every image or encoder
constexpr qint64 kBitsPerSecondPerPixel = 4;
constexpr qint64 kMinBitRate = 2'000'000;
constexpr qint64 kMaxBitRate = 12'000'000;
constexpr int kSecondsPerKeyFrame = 2;
constexpr int kMacroblockSize = 16;
constexpr int kFrameAlignment = 32;
constexpr AVRational kNanoseconds{1, 1'000'000'000};

// Zero and positive codes both count as success, as `avformat_write_header` may return either.
bool succeeded(int code, const char* key, int limit, const char* message, const QString& detail = {})
{
    if (code < 0)
        RepeatedLog::decoder().reportCode(key, limit, message, code, {}, detail);
    return code >= 0;
}

bool created(const void* object, const char* key, const char* message)
{
    if (!object)
        RepeatedLog::decoder().report(key, kOnceLogLimit, message);
    return object != nullptr;
}

QString sizeText(QSize size)
{
    return QString("%1x%2").arg(size.width()).arg(size.height());
}

// Only the MPEG-4 fallback gets further sizes to try; the scaler stretches the images to whichever
// one opens.
QList<QSize> sizesToTry(const AVCodec* codec, QSize imageSize)
{
    if (codec->id == AV_CODEC_ID_MPEG4)
        return {imageSize, {1280, 720}, {960, 544}, {640, 480}};
    return {imageSize};
}

void configure(AVCodecContext* encoder, QSize size, int fps)
{
    encoder->width = size.width();
    encoder->height = size.height();
    // One tick is one frame, so `nextPts()` counts in frames.
    encoder->time_base = {1, fps};
    encoder->framerate = {fps, 1};
    encoder->pix_fmt = chooseEncoderPixelFormat(encoder->codec);
    encoder->gop_size = kSecondsPerKeyFrame * fps;
    encoder->max_b_frames = 0;
    // The product is 64-bit because its first factor is. 1280x720 gives 3,686,400 bits a second;
    // 640x480 would give 1,228,800 and is raised to 2,000,000; 3840x2160 would give 33,177,600 and
    // is cut to 12,000,000.
    encoder->bit_rate
        = std::clamp(kBitsPerSecondPerPixel * size.width() * size.height(), kMinBitRate, kMaxBitRate);
    encoder->sample_aspect_ratio = {1, 1};
    // These fields label the stream; the conversion of the pixels is the scaler's work.
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->color_range = AVCOL_RANGE_MPEG;
    tuneForLowDelay(encoder, "veryfast");
}

} // namespace

void RecordingContext::MuxerDeleter::operator()(AVFormatContext* muxer) const
{
    // `avformat_free_context` does not close the file, so that comes first. `pb` is still null if
    // the file was not opened, which `avio_closep` accepts.
    avio_closep(&muxer->pb);
    avformat_free_context(muxer);
}

std::unique_ptr<RecordingContext> RecordingContext::open(const QString& filePath, QSize imageSize, int fps)
{
    std::unique_ptr<RecordingContext> recording(new RecordingContext);
    // The order matters: `openEncoder()` reads the muxer's flags, `startFile()` copies the
    // parameters of the opened encoder, and the frame takes the encoder's size and format. The
    // first failure skips the rest, and destroying `recording` frees what was built.
    if (!recording->createMuxer(filePath) || !recording->openFirstEncoder(imageSize, fps)
        || !recording->startFile(filePath) || !recording->allocateFrame()) {
        return nullptr;
    }
    const AVCodecContext* encoder = recording->m_encoder.get();
    qInfo() << "recording encoder initialized:" << encoder->width << encoder->height << "fps" << fps
            << "codec" << encoder->codec->name;
    return recording;
}

QSize RecordingContext::encoderFrameSize(QSize requested, AVCodecID codec)
{
    // Clears the lowest bit, then for MPEG-4 rounds up to whole macroblocks: 1080 becomes 1088,
    // while 1081 for H.264 becomes 1080. Lengths below 2 become 2, or 16 for MPEG-4.
    const auto side = [codec](int length) {
        const int even = std::max(2, length & ~1);
        return codec == AV_CODEC_ID_MPEG4 ? FFALIGN(even, kMacroblockSize) : even;
    };
    return {side(requested.width()), side(requested.height())};
}

bool RecordingContext::createMuxer(const QString& filePath)
{
    AVFormatContext* muxer = nullptr;
    const int code = avformat_alloc_output_context2(&muxer, nullptr, "mp4",
                                                    qUtf8Printable(QDir::toNativeSeparators(filePath)));
    m_muxer.reset(muxer);
    if (!m_muxer)
        qInfo() << "create recording format context failed:" << avErrorString(code);
    return m_muxer != nullptr;
}

bool RecordingContext::openFirstEncoder(QSize imageSize, int fps)
{
    QList<const AVCodec*> codecs = h264Encoders();
    if (const AVCodec* lastResort = avcodec_find_encoder(AV_CODEC_ID_MPEG4))
        codecs.append(lastResort);

    for (const AVCodec* codec : std::as_const(codecs)) {
        for (const QSize size : sizesToTry(codec, imageSize)) {
            if (openEncoder(codec, imageSize, encoderFrameSize(size, codec->id), fps))
                return true;
        }
    }
    RepeatedLog::decoder().report("recording.encoder.none_available", kRepeatLogLimit,
                                  "no video encoder available for MP4 recording");
    return false;
}

bool RecordingContext::openEncoder(const AVCodec* codec, QSize imageSize, QSize size, int fps)
{
    CodecContextPtr encoder = allocateCodecContext(codec);
    if (!encoder) {
        qInfo() << "allocate recording encoder context failed:" << codec->name;
        return false;
    }
    configure(encoder.get(), size, fps);
    // MP4 keeps the codec's parameter sets in the file's header. The flag has to be set before the
    // encoder opens, for that is when the encoder puts them into `extradata`, which `startFile()`
    // copies to the stream.
    if (m_muxer->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const QString name = codec->name;
    const QString dimensions = sizeText(size);
    const QString format = pixelFormatName(encoder->pix_fmt);
    RepeatedLog::decoder().report(
        QString("recording.encoder.try.%1.%2.%3").arg(name, dimensions, format), kRepeatLogLimit,
        QString("recording encoder try: %1 srcImageSize %2 dstSize %3 fps %4 pixFmt %5")
            .arg(name, sizeText(imageSize), dimensions, QString::number(fps), format),
        QString("recording encoder try %1 %2").arg(name, dimensions));

    if (const int code = avcodec_open2(encoder.get(), codec, nullptr); code < 0) {
        RepeatedLog::decoder().reportCode(
            QString("recording.encoder.open_failed.%1.%2").arg(name, dimensions), kRepeatLogLimit,
            "open recording encoder failed, trying fallback", code,
            QString("open recording encoder failed %1 %2").arg(name, dimensions),
            QString("codec %1 size %2 pixFmt %3").arg(name, dimensions, format));
        return false;
    }
    m_encoder = std::move(encoder);
    return true;
}

bool RecordingContext::startFile(const QString& filePath)
{
    m_stream = avformat_new_stream(m_muxer.get(), nullptr);
    if (!created(m_stream, "recording.stream.create_failed", "create recording stream failed"))
        return false;
    m_stream->time_base = m_encoder->time_base;

    // The header describes the stream and goes into the open file, so the chain keeps this order
    // and stops at the first failure. Writing the header may also change the stream's time base.
    return succeeded(avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()),
                     "recording.params.copy_failed", kOnceLogLimit,
                     "copy recording encoder parameters failed")
           && succeeded(avio_open(&m_muxer->pb, m_muxer->url, AVIO_FLAG_WRITE), "recording.file.open_failed",
                        kOnceLogLimit, "open recording file failed", filePath)
           && succeeded(avformat_write_header(m_muxer.get(), nullptr), "recording.header.write_failed",
                        kOnceLogLimit, "write recording header failed");
}

bool RecordingContext::allocateFrame()
{
    m_packet.reset(av_packet_alloc());
    // Left null if the packet failed, so the one check below covers both.
    m_frame.reset(m_packet ? av_frame_alloc() : nullptr);
    if (!created(m_frame.get(), "recording.frame.alloc_failed", "allocate recording frame failed"))
        return false;
    m_frame->format = m_encoder->pix_fmt;
    m_frame->width = m_encoder->width;
    m_frame->height = m_encoder->height;
    return succeeded(av_frame_get_buffer(m_frame.get(), kFrameAlignment),
                     "recording.frame_buffer.alloc_failed", kOnceLogLimit,
                     "allocate recording frame buffer failed");
}

bool RecordingContext::encodeImage(const QImage& image)
{
    // The scaler reads past the end of a row, which a frame allows for and an image does not.
    const FramePtr source = imageToAvFrame(image);
    // The encoder may still hold a reference to the last picture's buffer. Making the frame
    // writable then gives it a buffer of its own, so that scaling does not overwrite a picture
    // still being encoded.
    if (!source || !prepareScaler(image.size())
        || !succeeded(av_frame_make_writable(m_frame.get()), "recording.frame.make_writable_failed",
                      kOnceLogLimit, "make recording frame writable failed")) {
        return false;
    }
    sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, m_frame->data,
              m_frame->linesize);
    m_frame->pts = nextPts();
    return succeeded(avcodec_send_frame(m_encoder.get(), m_frame.get()), "recording.frame.send_failed",
                     kRepeatLogLimit, "send recording frame failed")
           && writeEncodedPackets();
}

bool RecordingContext::prepareScaler(QSize imageSize)
{
    if (m_scaler && imageSize == m_scalerInputSize)
        return true;

    // If creation fails, the scaler is null and the next call tries again, whatever size is stored
    // here.
    m_scalerInputSize = imageSize;
    m_scaler.reset(sws_getContext(imageSize.width(), imageSize.height(), AV_PIX_FMT_RGB24, m_encoder->width,
                                  m_encoder->height, m_encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr));
    if (!created(m_scaler.get(), "recording.scaler.create_failed", "create recording scaler failed"))
        return false;
    ColorSpace().applyTo(m_scaler.get());
    return true;
}

qint64 RecordingContext::nextPts()
{
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 elapsed = av_rescale_q(m_clock.nsecsElapsed(), kNanoseconds, m_encoder->time_base);
    // Encoders need rising timestamps. At 30 fps an image 33 ms after the first is at 0.99 ticks,
    // rounded to 1; one at 40 ms is at 1.2, again 1, and so is pushed on to 2. The first gets 0,
    // as `m_lastPts` starts at -1.
    m_lastPts = std::max(elapsed, m_lastPts + 1);
    return m_lastPts;
}

bool RecordingContext::writeEncodedPackets()
{
    for (;;) {
        const int code = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        // The encoder wants more input, or is drained after a flush. Neither is a failure: an
        // image may yield no packet yet.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (!succeeded(code, "recording.packet.receive_failed", kRepeatLogLimit,
                       "receive recording packet failed"))
            return false;

        // Without a duration the file ends where its last picture begins, and players drop that picture.
        m_packet->duration = 1;
        m_packet->stream_index = m_stream->index;
        // Needed because the muxer may choose another time base for the stream when it writes the
        // header. From 1/30 to 1/15360, say, a duration of 1 becomes 512.
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
        // Takes over the packet's reference and leaves it blank, so the same packet serves the
        // next round.
        if (!succeeded(av_interleaved_write_frame(m_muxer.get(), m_packet.get()),
                       "recording.packet.write_failed", kRepeatLogLimit, "write recording packet failed")) {
            return false;
        }
    }
}

bool RecordingContext::finish()
{
    // A null frame starts the drain; the end-of-file code means that it was started already, and
    // passes as success.
    const int code = avcodec_send_frame(m_encoder.get(), nullptr);
    const bool drained = succeeded(code == AVERROR_EOF ? 0 : code, "recording.flush.failed", kOnceLogLimit,
                                   "flush recording encoder failed")
                         && writeEncodedPackets();
    // Attempted even if draining failed, so that the packets already written can be indexed.
    const bool closed = succeeded(av_write_trailer(m_muxer.get()), "recording.trailer.write_failed",
                                  kOnceLogLimit, "write recording trailer failed");
    return drained && closed;
}
