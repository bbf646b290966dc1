#pragma once

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <functional>
#include <memory>

/// An open FFmpeg encoder or decoder with its one frame and packet. Failures throw `std::runtime_error`.
class Codec {
public:
    /// `configure` fills in the context before it is opened.
    Codec(const AVCodec* codec, const std::function<void(AVCodecContext&)>& configure);

    /// An encoder's parameter sets.
    QByteArray extradata() const;

    /// The frame that `encode` takes, ready to be written.
    AVFrame& input();
    /// Null while the encoder has nothing to give.
    const AVPacket* encode();
    /// Null while the decoder has nothing to give.
    const AVFrame* decode(const QByteArray& data);

private:
    struct Free {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };

    const std::unique_ptr<AVCodecContext, Free> m_context;
    const std::unique_ptr<AVFrame, Free> m_frame{av_frame_alloc()};
    const std::unique_ptr<AVPacket, Free> m_packet{av_packet_alloc()};
};
