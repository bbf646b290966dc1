#include "media/h264_decoder.h"

#include "media/av_frame_video_buffer.h"
#include "media/picture_bound.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <limits>

H264Decoder::H264Decoder()
    : m_packet(av_packet_alloc())
    , m_frame(av_frame_alloc())
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    m_codec = allocateCodecContext(codec);
    if (!m_codec)
        return;

    if (const AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE);
        type != AV_HWDEVICE_TYPE_NONE)
        av_hwdevice_ctx_create(&m_codec->hw_device_ctx, type, nullptr, nullptr, 0);
    m_codec->get_format = [](AVCodecContext*, const AVPixelFormat*) { return AV_PIX_FMT_YUV420P; };
    pictureBound::limit(m_codec.get());
    m_codec->opaque = this;
    m_codec->get_buffer2 = [](AVCodecContext* context, AVFrame* frame, int flags) {
        return pictureBound::allocate(context, frame, flags,
                                      static_cast<H264Decoder*>(context->opaque)->m_refused);
    };
    if (!m_packet || !m_frame || avcodec_open2(m_codec.get(), codec, nullptr) < 0)
        m_codec.reset();
}

void H264Decoder::onH264FrameReady(QSharedPointer<bytes> h264Data, int offset)
{
    if (!h264Data || offset < 0 || size_t(offset) >= h264Data->size()
        || h264Data->size() > size_t(std::numeric_limits<int>::max())) {
        return;
    }

    const QMutexLocker lock(&m_mutex);
    if (!m_codec
        || copyToPacket(m_packet.get(), h264Data->data() + offset, int(h264Data->size()) - offset) < 0
        || avcodec_send_packet(m_codec.get(), m_packet.get()) < 0) {
        return;
    }
    while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        if (hasPicture(m_frame.get()))
            emit signalFrameReady(
                QSharedPointer<QVideoFrame>::create(AVFrameVideoBuffer(m_frame.get()).toVideoFrame()));
    }
}
