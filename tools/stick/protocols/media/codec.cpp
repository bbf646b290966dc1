/*
 * Wraps FFmpeg's send and receive calls so that one frame or packet goes in and at most one comes
 * out. To encode, fill the frame from `input`, then call `encode`; to decode, `decode` alone is
 * enough. The one frame and packet are reused, so a returned pointer holds good only until the
 * next call.
 */
#include "codec.h"

#include <algorithm>
#include <stdexcept>

namespace {

void check(int result, const char* failure)
{
    if (result < 0)
        throw std::runtime_error(failure);
}

} // namespace

Codec::Codec(const AVCodec* codec, const std::function<void(AVCodecContext&)>& configure)
    : m_context(avcodec_alloc_context3(codec))
{
    av_log_set_level(AV_LOG_ERROR);
    configure(*m_context);
    check(avcodec_open2(m_context.get(), codec, nullptr), "cannot open the codec");
    if (!av_codec_is_encoder(codec))
        return;

    // The frame is laid out after opening, which is what sets an audio encoder's `frame_size`.
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        m_frame->format = m_context->pix_fmt;
        m_frame->width = m_context->width;
        m_frame->height = m_context->height;
    } else {
        m_frame->format = m_context->sample_fmt;
        m_frame->nb_samples = m_context->frame_size;
        av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout);
    }
    m_frame->pts = 0;
    check(av_frame_get_buffer(m_frame.get(), 0), "cannot allocate a frame");
}

QByteArray Codec::extradata() const
{
    return {reinterpret_cast<const char*>(m_context->extradata), m_context->extradata_size};
}

AVFrame& Codec::input()
{
    // The encoder may still hold the buffer. A shared one is replaced by a copy, so the last
    // content stays.
    check(av_frame_make_writable(m_frame.get()), "cannot allocate a frame");
    return *m_frame;
}

const AVPacket* Codec::encode()
{
    check(avcodec_send_frame(m_context.get(), m_frame.get()), "cannot encode");
    // A video frame has 0 samples and advances the time by 1, an audio frame by its sample count.
    m_frame->pts += std::max(m_frame->nb_samples, 1);
    return avcodec_receive_packet(m_context.get(), m_packet.get()) == 0 ? m_packet.get() : nullptr;
}

const AVFrame* Codec::decode(const QByteArray& data)
{
    av_packet_unref(m_packet.get());
    // Allocates zeroed padding behind the data, which FFmpeg's decoders may read into.
    check(av_new_packet(m_packet.get(), int(data.size())), "cannot allocate a packet");
    std::ranges::copy(data, m_packet->data);
    check(avcodec_send_packet(m_context.get(), m_packet.get()), "cannot decode");
    return avcodec_receive_frame(m_context.get(), m_frame.get()) == 0 ? m_frame.get() : nullptr;
}
