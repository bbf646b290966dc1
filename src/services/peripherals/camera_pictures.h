#pragma once

#include "media/ffmpeg.h"

#include <QRect>

class QVideoFrame;

// What is done to the pixels of a camera's pictures. Whatever makes a picture gives null when it cannot.

inline QSize sizeOf(const AVFrame& picture)
{
    return {picture.width, picture.height};
}

inline AVPixelFormat formatOf(const AVFrame& picture)
{
    return AVPixelFormat(picture.format);
}

FramePtr allocatePicture(QSize size, AVPixelFormat format);

/// A copy with the padding that the library's scalers read into. Null also for a frame whose planes are
/// smaller than its size says.
FramePtr copyPicture(QVideoFrame frame);

/// The centred strip of full height that has a landscape picture's shape once it is turned. All even.
QRect portraitStrip(QSize size);

// These take NV12 or YUYV.

/// `strip`, which must be even and lie inside, turned a quarter counter-clockwise.
FramePtr cropAndRotate(const AVFrame& source, QRect strip);
FramePtr rotateFrame180(const AVFrame& source);

/// Into an NV12 or YUV420P picture of the same even size.
void convertYuyvTo420(const AVFrame& source, AVFrame& target);

/// A bilinear scaler and converter, made anew only when a size or format changes.
class PictureScaler {
public:
    /// False when the library cannot convert between the two.
    bool convert(const AVFrame& source, AVFrame& target);

private:
    ScalerPtr m_context;
};

/// Shapes a webcam's landscape pictures as the device expects them from a sensor mounted at 90 degrees.
class FramePipeline {
public:
    explicit FramePipeline(QSize stream)
        : m_stream(stream)
    {
    }

    /// Cropped and turned as the screen's angle asks, and scaled to the stream's size. A picture that is
    /// neither NV12 nor YUYV comes back as it is, and a step that fails is left out.
    FramePtr cropFrameToPortraitRatio(FramePtr picture, int screenAngle);

private:
    FramePtr scaleFrame(FramePtr picture);

    const QSize m_stream;
    PictureScaler m_scaler;
};
