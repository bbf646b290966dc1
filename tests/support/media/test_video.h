#pragma once

#include "core/bytes.h"
#include "media/ffmpeg.h"

#include <QImage>
#include <QPointF>
#include <QSharedPointer>

inline constexpr QSize kPictureSize(1080, 1520);
inline constexpr int kScreenDataOffset = 24;

/// Four quadrants in colours that a wrong matrix changes, with a number as a bar code across the middle.
QImage testPicture(int number, QSize size = kPictureSize);
/// The colour of a test picture at a position from 0 to 1, away from the bar code.
QColor testColorAt(QPointF position);
/// The number in an upright test picture of any size; -1 for a null image.
int pictureNumber(const QImage& image);
/// Alike but for what compression and rounding change.
bool looksLike(QColor actual, QColor expected);

/// An image in YUV. `AVCOL_SPC_UNSPECIFIED` gives BT.709 values in a frame that does not say so.
FramePtr softwareFrame(const QImage& image, AVPixelFormat format = AV_PIX_FMT_YUV420P,
                       AVColorSpace space = AVCOL_SPC_UNSPECIFIED, AVColorRange range = AVCOL_RANGE_MPEG);

/// Stands in for a hardware decoder. Its frames are DRM buffers in shared memory, which FFmpeg maps and reads
/// back as it does those of a graphics card.
class HardwareFrames {
public:
    HardwareFrames();
    FramePtr upload(const FramePtr& frame) const;

private:
    BufferPtr m_device;
};

/// Encodes pictures as the device does: one packet each, none held back.
class ScreenEncoder {
public:
    explicit ScreenEncoder(QSize size = kPictureSize);
    /// The H.264 data begins at `kScreenDataOffset`, after the flags word.
    QSharedPointer<bytes> encode(const QImage& picture, bool keyFrame = false);

private:
    CodecContextPtr m_codec;
    int64_t m_count = 0;
};

QSharedPointer<bytes> screenPacket(QByteArrayView data, quint32 flags = 0);
