#include "services/peripherals/camera_encoder.h"

#include "media/h264_encoders.h"

#include <QDateTime>
#include <QDebug>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

bool fitsBaselineProfile(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_NV21;
}

CodecContextPtr openEncoder(const AVCodec* codec, const EncoderAttempt& attempt, int fps,
                            AVPixelFormat format)
{
    CodecContextPtr context = allocateCodecContext(codec);
    if (!context) {
        qWarning("Failed to allocate encoder context");
        return nullptr;
    }
    context->width = attempt.size.width();
    context->height = attempt.size.height();
    context->time_base = {1, fps};
    context->framerate = {fps, 1};
    context->pix_fmt = format;
    context->bit_rate = attempt.bitRate;
    context->gop_size = attempt.gopSize;
    context->max_b_frames = 0;

    // An encoder ignores the options that it does not know.
    const auto set
        = [&](const char* name, const char* value) { av_opt_set(context->priv_data, name, value, 0); };
    set("preset", "ultrafast");
    set("tune", "zerolatency");
    if (attempt.baselineProfile)
        set("profile", "baseline");
    if (attempt.constantQuality) {
        set("crf", "28");
        set("qp", "23");
    }

    const int result = avcodec_open2(context.get(), codec, nullptr);
    qWarning() << "openresult:" << result;
    return result < 0 ? nullptr : std::move(context);
}

/// Some encoders flag no packet, but begin each key frame with a sequence parameter set.
bool isKeyPacket(const AVPacket& packet)
{
    constexpr int kStartCodeSize = 4;
    constexpr int kNalTypeMask = 0x1F;
    constexpr int kSequenceParameterSet = 7;
    return (packet.flags & AV_PKT_FLAG_KEY)
           || (packet.size > kStartCodeSize
               && (packet.data[kStartCodeSize] & kNalTypeMask) == kSequenceParameterSet);
}

} // namespace

QList<EncoderAttempt> encoderAttempts(const QByteArray& encoderName, QSize stream)
{
    if (!encoderName.contains("mf") && !encoderName.contains("mediafoundation"))
        return {{stream, 4'000'000, 30, true, true}};

    const QSize landscape = stream.height() > stream.width() ? stream.transposed() : stream;
    return {
        {stream, 4'000'000, 30, true, false},
        {landscape, 1'000'000, 15, true, false},
        {stream, 200'000, 30, false, false},
    };
}

AVPixelFormat chooseCameraEncoderFormat(const QList<AVPixelFormat>& supported, AVPixelFormat preferred)
{
    qInfo("H.264 encoder supported pixel formats:");
    for (const AVPixelFormat format : supported)
        qInfo() << "  - " << pixelFormatName(format);

    if (supported.contains(preferred) && fitsBaselineProfile(preferred)) {
        qInfo() << "Using preferred format:" << pixelFormatName(preferred);
        return preferred;
    }
    qWarning() << "Preferred format" << pixelFormatName(preferred)
               << "not supported, selecting best available format";
    if (supported.contains(AV_PIX_FMT_NV12)) {
        qInfo("Using NV12 format (hardware optimized)");
        return AV_PIX_FMT_NV12;
    }
    if (supported.contains(AV_PIX_FMT_YUV420P)) {
        qInfo("Using YUV420P format");
        return AV_PIX_FMT_YUV420P;
    }
    if (supported.isEmpty()) {
        qWarning("No supported pixel formats found, using NV12 as default");
        return AV_PIX_FMT_NV12;
    }
    qWarning() << "Neither NV12 nor YUV420P supported, using first available format:"
               << pixelFormatName(supported.first());
    return supported.first();
}

bool CameraEncoder::initEncoder(QSize stream, int fps, AVPixelFormat preferred)
{
    const auto fail = [](const char* reason) {
        qWarning("%s", reason);
        return false;
    };
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return fail("H.264 encoder not found");
    const AVPixelFormat format = chooseCameraEncoderFormat(encoderPixelFormats(codec), preferred);
    qInfo() << "Final encoder format selected:" << pixelFormatName(format);

    for (const EncoderAttempt& attempt : encoderAttempts(codec->name, stream)) {
        if ((m_context = openEncoder(codec, attempt, fps, format)))
            break;
    }
    if (!m_context)
        return false;
    // The encoder reads as much as it was opened for, which is not the stream's size after every attempt.
    if (!(m_input = allocatePicture({m_context->width, m_context->height}, format)))
        return fail("Failed to allocate frame buffer");
    if (!(m_output = PacketPtr(av_packet_alloc())))
        return fail("Failed to allocate AVPacket");
    qInfo() << "H.264 encoder initialized successfully for format:" << pixelFormatName(format);
    return true;
}

QList<CameraEncoder::Packet> CameraEncoder::encodeFrame(const AVFrame& picture)
{
    if (!fillInput(picture))
        return {};
    m_input->pts = QDateTime::currentMSecsSinceEpoch();
    if (avcodec_send_frame(m_context.get(), m_input.get()) < 0)
        return {};

    QList<Packet> packets;
    while (avcodec_receive_packet(m_context.get(), m_output.get()) >= 0) {
        packets.append({quint64(m_output->pts), isKeyPacket(*m_output),
                        QByteArray(reinterpret_cast<const char*>(m_output->data), m_output->size)});
        av_packet_unref(m_output.get());
    }
    if (packets.isEmpty())
        qWarning("No H.264 packets generated (encoder buffering)");
    return packets;
}

bool CameraEncoder::fillInput(const AVFrame& picture)
{
    if (av_frame_make_writable(m_input.get()) < 0)
        return false;
    if (sizeOf(picture) != sizeOf(*m_input))
        return convertFrame(picture);

    const AVPixelFormat target = pixelFormat();
    if (formatOf(picture) == target)
        return av_frame_copy(m_input.get(), &picture) >= 0;
    if (formatOf(picture) == AV_PIX_FMT_YUYV422
        && (target == AV_PIX_FMT_NV12 || target == AV_PIX_FMT_YUV420P)) {
        convertYuyvTo420(picture, *m_input);
        return true;
    }
    return convertFrame(picture);
}

bool CameraEncoder::convertFrame(const AVFrame& picture)
{
    const bool converted = m_converter.convert(picture, *m_input);
    if (std::exchange(m_conversionLogged, true))
        return converted;

    const char* from = pixelFormatName(formatOf(picture));
    const char* to = pixelFormatName(pixelFormat());
    if (converted)
        qInfo() << "Converted frame from" << from << "to" << to;
    else
        qWarning() << "Failed to create SWS context for format conversion from" << from << "to" << to;
    return converted;
}
