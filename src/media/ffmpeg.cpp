/*
 * Small helpers over the FFmpeg libraries that report failure by a negative code or a null pointer
 * and leave the logging to the caller.
 */
#include "media/ffmpeg.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

QString avErrorString(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

const char* pixelFormatName(AVPixelFormat format)
{
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "unknown";
}

CodecContextPtr allocateCodecContext(const AVCodec* codec)
{
    CodecContextPtr context(avcodec_alloc_context3(codec));
    // The offset of 24 makes an error, level 16, count as verbose, level 40, which the library's
    // default level of 32 leaves out.
    if (context)
        context->log_level_offset = AV_LOG_VERBOSE - AV_LOG_ERROR;
    return context;
}

int copyToPacket(AVPacket* packet, const uint8_t* data, int size)
{
    // `av_new_packet` overwrites the fields without freeing them, so the old buffer is released
    // first. `data` must therefore not point into this same packet.
    av_packet_unref(packet);
    const int code = av_new_packet(packet, size);
    if (code >= 0)
        std::copy_n(data, size, packet->data);
    return code;
}

bool hasPicture(const AVFrame* frame)
{
    return frame && frame->width > 0 && frame->height > 0;
}

bool isHardwareFrame(const AVFrame* frame)
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    return format && (format->flags & AV_PIX_FMT_FLAG_HWACCEL);
}

FramePtr transferToSystemMemory(const AVFrame* frame, int* code)
{
    FramePtr copy(av_frame_alloc());
    int result = copy ? av_hwframe_transfer_data(copy.get(), frame, 0) : AVERROR(ENOMEM);
    // The transfer brings over the pixels only; colour space, range and timing come with the
    // properties.
    if (result >= 0)
        result = av_frame_copy_props(copy.get(), frame);
    if (code)
        *code = result;
    return result < 0 ? nullptr : std::move(copy);
}
