#pragma once

#include <QList>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

/// Adapts the library's `free(T**)` functions to `std::unique_ptr`.
template <auto free>
struct FreeByAddress {
    template <typename T>
    void operator()(T* object) const
    {
        free(&object);
    }
};

/// Adapts the library's `free(T*)` functions to `std::unique_ptr`.
template <auto free>
struct FreeByValue {
    template <typename T>
    void operator()(T* object) const
    {
        free(object);
    }
};

using BufferPtr = std::unique_ptr<AVBufferRef, FreeByAddress<av_buffer_unref>>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, FreeByAddress<avcodec_free_context>>;
using FramePtr = std::unique_ptr<AVFrame, FreeByAddress<av_frame_free>>;
using PacketPtr = std::unique_ptr<AVPacket, FreeByAddress<av_packet_free>>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, FreeByValue<av_parser_close>>;
using ScalerPtr = std::unique_ptr<SwsContext, FreeByValue<sws_freeContext>>;

/// The library's text for one of its negative result codes.
QString avErrorString(int code);

/// "unknown" for a format without a name.
const char* pixelFormatName(AVPixelFormat format);

/// A context that does not print to the terminal; its failures are told by their result codes. Null on
/// failure.
CodecContextPtr allocateCodecContext(const AVCodec* codec);

/// Fills `packet` with a copy of the data, followed by the padding that parsers and decoders read into.
/// Returns a negative library code on failure.
int copyToPacket(AVPacket* packet, const uint8_t* data, int size);

/// True for a frame whose width and height are positive.
bool hasPicture(const AVFrame* frame);

/// True for a frame whose pixels live in video memory.
bool isHardwareFrame(const AVFrame* frame);

/// A copy of a hardware frame in system memory, with its properties. Null on failure, with the reason in
/// `code`.
FramePtr transferToSystemMemory(const AVFrame* frame, int* code = nullptr);
