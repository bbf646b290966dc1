/*
 * Decodes H.264 with FFmpeg, converts each picture to RGB and paints it scaled to the widget, one
 * packet at a time with no queue or second thread.
 */
#include "support/media/bare_player.h"

#include <QCoreApplication>
#include <QPainter>

BarePlayer::BarePlayer()
    : m_codec(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264)))
    , m_scaler(sws_getContext(kPictureSize.width(), kPictureSize.height(), AV_PIX_FMT_YUV420P,
                              kPictureSize.width(), kPictureSize.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR,
                              nullptr, nullptr, nullptr))
{
    // paintEvent covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    avcodec_open2(m_codec.get(), nullptr, nullptr);
}

void BarePlayer::present(const bytes& data)
{
    copyToPacket(m_packet.get(), data.data() + kScreenDataOffset, int(data.size()) - kScreenDataOffset);
    avcodec_send_packet(m_codec.get(), m_packet.get());
    avcodec_receive_frame(m_codec.get(), m_frame.get());

    // RGB24 is packed into a single plane; the remaining entries stay null or zero.
    uint8_t* const planes[4] = {m_image.bits()};
    const int strides[4] = {int(m_image.bytesPerLine())};
    sws_scale(m_scaler.get(), m_frame->data, m_frame->linesize, 0, kPictureSize.height(), planes, strides);
    update();
    // update() only schedules a paint. Handling events here brings the painting into the time that
    // present() takes.
    QCoreApplication::processEvents();
}

void BarePlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle leaves out the spare row at the bottom of m_image.
    painter.drawImage(rect(), m_image, QRect(QPoint(), kPictureSize));
}
