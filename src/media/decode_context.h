#pragma once

#include "media/ffmpeg.h"

#include <atomic>
#include <functional>
#include <optional>

/// The open H.264 decoder of one screen stream, in hardware where the machine has it. Not thread-safe.
class DecodeContext {
public:
    using FrameSink = std::function<void(FramePtr)>;

    /// Null, with the reason logged, when no decoder can be opened.
    static std::unique_ptr<DecodeContext> open(FrameSink sink);

    /// Decodes one input of whole pictures and hands each to the sink before it returns.
    bool decode(const uint8_t* data, int size);

private:
    struct HardwareDecodeConfig {
        AVHWDeviceType deviceType;
        AVPixelFormat pixelFormat;
    };

    explicit DecodeContext(FrameSink sink);

    static QList<HardwareDecodeConfig> hardwareConfigs(const AVCodec* codec);
    static AVPixelFormat selectHardwarePixelFormat(AVCodecContext* context, const AVPixelFormat* offered);
    /// Refuses a picture beyond the bound before the library allocates it.
    static int allocatePicture(AVCodecContext* context, AVFrame* frame, int flags);

    bool initialize();
    bool attachHardware(const HardwareDecodeConfig& config);
    bool fillPacket(AVPacket* packet, const uint8_t* data, int size);
    bool decodePacket(const AVPacket* packet);
    bool receiveFrames();
    bool emitDecodedFrame(const AVFrame* frame);
    void logMode(const char* message, bool hardware) const;

    FrameSink m_sink;
    std::optional<HardwareDecodeConfig> m_hardware;
    std::optional<bool> m_lastFrameWasHardware;
    ParserPtr m_parser;
    CodecContextPtr m_codec;
    PacketPtr m_input;
    PacketPtr m_packet;
    FramePtr m_frame;
    std::atomic_bool m_refused = false; ///< a picture of the stream was refused, and said so
};
