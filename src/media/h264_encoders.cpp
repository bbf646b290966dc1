#include "media/h264_encoders.h"

extern "C" {
#include <libavutil/opt.h>
}

QList<const AVCodec*> h264Encoders()
{
    QList<const AVCodec*> encoders;
    const auto add = [&encoders](const AVCodec* encoder) {
        if (encoder && !encoders.contains(encoder))
            encoders.append(encoder);
    };
    for (const char* name : {"h264_mf", "h264_qsv", "h264_nvenc", "h264_amf"})
        add(avcodec_find_encoder_by_name(name));
    add(avcodec_find_encoder(AV_CODEC_ID_H264));
    return encoders;
}

QList<AVPixelFormat> encoderPixelFormats(const AVCodec* encoder)
{
    QList<AVPixelFormat> formats;
    for (const AVPixelFormat* format = encoder->pix_fmts; format && *format != AV_PIX_FMT_NONE; ++format)
        formats.append(*format);
    return formats;
}

AVPixelFormat chooseEncoderPixelFormat(const AVCodec* encoder)
{
    const QList<AVPixelFormat> formats = encoderPixelFormats(encoder);
    return formats.isEmpty() || formats.contains(AV_PIX_FMT_YUV420P) ? AV_PIX_FMT_YUV420P : formats.first();
}

void tuneForLowDelay(AVCodecContext* context, const char* preset)
{
    // By default libx264 holds some fifty pictures back, and flushing them takes half a second.
    if (qstrcmp(context->codec->name, "libx264") != 0)
        return;
    av_opt_set(context->priv_data, "preset", preset, 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
}
