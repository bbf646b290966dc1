/*
 * Turns H.264 input into frames for a sink, on the caller's thread. `open` builds the parser and
 * the codec context, attaches the first hardware device that can be created, and only then opens
 * the codec. `decode` copies its input, lets the parser cut it into packets and sends each to the
 * codec; `receiveFrames` drains the codec after each send, and `emitDecodedFrame` gives the sink a
 * reference of its own. One set of packets and one frame are reused from call to call.
 */
#include "media/decode_context.h"

#include "media/picture_bound.h"
#include "media/repeated_log.h"
#include "platform/gpu/gpu_surface.h"

#include <QDebug>

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <utility>

namespace {

constexpr int kLogLimit = 5;

} // namespace

DecodeContext::DecodeContext(FrameSink sink)
    : m_sink(std::move(sink))
{
}

std::unique_ptr<DecodeContext> DecodeContext::open(FrameSink sink)
{
    std::unique_ptr<DecodeContext> context(new DecodeContext(std::move(sink)));
    return context->initialize() ? std::move(context) : nullptr;
}

bool DecodeContext::initialize()
{
    const auto fail = [](const QString& message) {
        qInfo().noquote() << message;
        return false;
    };

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return fail("failed to find H264 decoder");

    m_parser.reset(av_parser_init(AV_CODEC_ID_H264));
    if (!m_parser)
        return fail("failed to create H264 parser context");
    // Otherwise a picture is held until the next one begins, and a still screen stays one behind.
    m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;

    m_codec = allocateCodecContext(codec);
    if (!m_codec)
        return fail("failed to allocate codec context");
    // The device is asked for a smaller picture than the bound.
    pictureBound::limit(m_codec.get());
    // The library's callbacks are static functions and find this object again through `opaque`.
    // The callbacks have to be in place before `avcodec_open2`.
    m_codec->opaque = this;
    m_codec->get_buffer2 = allocatePicture;

    const QList<HardwareDecodeConfig> configs = hardwareConfigs(codec);
    if (configs.isEmpty())
        qInfo() << "hardware decode is unavailable, fallback to software decode";
    // The first device that can be created wins. If none can, `m_hardware` stays empty and the
    // codec is opened for software decoding.
    for (const HardwareDecodeConfig& config : configs) {
        if (attachHardware(config))
            break;
    }

    if (const int code = avcodec_open2(m_codec.get(), codec, nullptr); code < 0)
        return fail(QString("Failed to open H264 decoder: %1").arg(avErrorString(code)));

    // Two packets are needed because the parser's output may point into `m_input` while it is
    // copied to `m_packet`, and filling a packet first frees its old data.
    m_input.reset(av_packet_alloc());
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_input || !m_packet || !m_frame)
        return fail("failed to allocate decode buffers");

    logMode("VideoDecoder configured decode mode:", m_hardware.has_value());
    return true;
}

QList<DecodeContext::HardwareDecodeConfig> DecodeContext::hardwareConfigs(const AVCodec* codec)
{
    QList<HardwareDecodeConfig> configs;
    // The platform's list is the outer loop, so its order, not the codec's, sets the order of
    // attempts. Each type gives at most one configuration, the first that works with a device
    // context.
    for (const AVHWDeviceType type : platform::kHardwareDecoders) {
        for (int index = 0; const AVCodecHWConfig* config = avcodec_get_hw_config(codec, index); ++index) {
            if (config->device_type == type && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
                configs.append({type, config->pix_fmt});
                break;
            }
        }
    }
    return configs;
}

bool DecodeContext::attachHardware(const HardwareDecodeConfig& config)
{
    // The codec context owns the device reference and releases it when it is freed.
    if (const int code
        = av_hwdevice_ctx_create(&m_codec->hw_device_ctx, config.deviceType, nullptr, nullptr, 0);
        code < 0) {
        qInfo() << "hardware decode config detected but device create failed, fallback to software decode:"
                << avErrorString(code);
        return false;
    }
    // `selectHardwarePixelFormat` reads `m_hardware` without a check, so it is installed only
    // here, once there is a value.
    m_hardware = config;
    m_codec->get_format = selectHardwarePixelFormat;
    qInfo() << "hardware decode available, device type:" << av_hwdevice_get_type_name(config.deviceType);
    return true;
}

int DecodeContext::allocatePicture(AVCodecContext* context, AVFrame* frame, int flags)
{
    return pictureBound::allocate(context, frame, flags,
                                  static_cast<DecodeContext*>(context->opaque)->m_refused);
}

AVPixelFormat DecodeContext::selectHardwarePixelFormat(AVCodecContext* context, const AVPixelFormat* offered)
{
    // When the hardware refuses a stream, or the format chosen cannot be set up, the library asks again
    // without that format. The list ends with the software format, so decoding always goes on.
    const AVPixelFormat preferred = static_cast<DecodeContext*>(context->opaque)->m_hardware->pixelFormat;
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == preferred)
            return preferred;
    }
    return offered[0];
}

bool DecodeContext::decode(const uint8_t* data, int size)
{
    // The copy adds the padding that the parser may read past the end of the data, which the
    // caller's buffer need not have.
    if (!fillPacket(m_input.get(), data, size))
        return false;

    bool sawPacket = false;
    bool failed = false;
    bool refused = false;
    for (int position = 0; position < size;) {
        uint8_t* parsed = nullptr;
        int parsedSize = 0;
        const int consumed
            = av_parser_parse2(m_parser.get(), m_codec.get(), &parsed, &parsedSize, m_input->data + position,
                               size - position, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (consumed < 0) {
            RepeatedLog::decoder().reportCode("decode.parser.failed", kLogLimit, "failed to parse H264 data",
                                              consumed);
            return false;
        }
        // Neither input taken nor output given: another round would be the same, and the loop
        // would not end.
        if (consumed == 0 && parsedSize == 0)
            break;
        position += consumed;
        if (parsedSize > 0) {
            sawPacket = true;
            // The parser has read the picture's size, which the library would refuse without a word.
            if (!pictureBound::admits(m_parser->width, m_parser->height)) {
                pictureBound::reportRefusal(m_parser->width, m_parser->height, m_refused);
                refused = true;
                // The rest of the input is still parsed, but the call as a whole will return
                // false.
                continue;
            }
            // `|=` does not cut the work short: after one packet fails, the ones behind it are
            // still decoded.
            failed |= !(fillPacket(m_packet.get(), parsed, parsedSize) && decodePacket(m_packet.get()));
        }
    }
    // This has to come before the fallback below, which would hand the refused picture to the
    // codec as part of the whole input.
    if (refused)
        return false;
    // The whole input is sent as one packet when the parser found none in it, or when one that it
    // found failed; the result of that attempt is then the answer.
    return (sawPacket && !failed) || decodePacket(m_input.get());
}

bool DecodeContext::fillPacket(AVPacket* packet, const uint8_t* data, int size)
{
    const int code = copyToPacket(packet, data, size);
    if (code < 0) {
        RepeatedLog::decoder().reportCode("decode.packet.alloc_failed", kLogLimit,
                                          "failed to allocate H264 packet", code);
    }
    return code >= 0;
}

bool DecodeContext::decodePacket(const AVPacket* packet)
{
    // Taking all frames after each send makes room for the next packet, since the codec turns a
    // packet away while its output is full.
    return avcodec_send_packet(m_codec.get(), packet) >= 0 && receiveFrames();
}

bool DecodeContext::receiveFrames()
{
    for (;;) {
        const int code = avcodec_receive_frame(m_codec.get(), m_frame.get());
        // The codec wants more input or has ended. A packet that gives no frame is thus a success.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (code < 0) {
            RepeatedLog::decoder().reportCode("decode.receive_frame.failed", kLogLimit,
                                              "filed to receive frame from H264 decoder", code,
                                              "failed to receive frame from H264 decoder");
            return false;
        }
        const bool emitted = emitDecodedFrame(m_frame.get());
        // Released before the result is looked at, so that a frame that could not be passed on
        // also gives its buffer back.
        av_frame_unref(m_frame.get());
        if (!emitted)
            return false;
    }
}

bool DecodeContext::emitDecodedFrame(const AVFrame* frame)
{
    // The frame's own format decides, because the codec can fall back to software while
    // `m_hardware` still has a value.
    const bool hardware = m_hardware && frame->format == m_hardware->pixelFormat;
    // An empty optional differs from both values, so the first frame logs its mode, and later ones
    // only when the mode changes.
    if (std::exchange(m_lastFrameWasHardware, hardware) != hardware)
        logMode("VideoDecoder frame decode mode:", hardware);
    // A frame without a size is skipped, not counted as a failure.
    if (!hasPicture(frame))
        return true;

    FramePtr output;
    // A hardware frame that the GPU surface can draw stays in video memory. Any other hardware
    // frame is copied to system memory, at the cost of a transfer per frame.
    if (hardware && !platform::GpuSurface::canDraw(frame)) {
        int code = 0;
        output = transferToSystemMemory(frame, &code);
        if (!output) {
            RepeatedLog::decoder().reportCode("decode.hw_transfer.failed", kLogLimit,
                                              "failed to transfer hardware frame for software rendering",
                                              code);
            return false;
        }
    } else {
        // The clone shares the pixels but holds its own reference, so it stays valid after
        // `receiveFrames` releases `m_frame`.
        output.reset(av_frame_clone(frame));
        if (!output) {
            RepeatedLog::decoder().report("decode.display_frame.clone_failed", kLogLimit,
                                          "failed to clone decoded frame for display");
            return false;
        }
    }
    m_sink(std::move(output));
    return true;
}

void DecodeContext::logMode(const char* message, bool hardware) const
{
    // `m_hardware` is read only when `hardware` is true, so a caller may pass true only while it
    // has a value.
    qInfo() << message << (hardware ? "hardware" : "software")
            << (hardware ? av_hwdevice_get_type_name(m_hardware->deviceType) : "software");
}
