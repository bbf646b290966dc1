#pragma once

#include "media/ffmpeg.h"

#include <QImage>

/// How a frame's YUV values stand for colours. Every path to RGB asks here, so that all show the same
/// picture.
struct ColorSpace {
    /// The frame's own matrix and range; BT.709 in limited range where it names none.
    static ColorSpace of(const AVFrame* frame);

    /// Describes the YUV side of a scaler between YUV and RGB, in either direction.
    void applyTo(SwsContext* scaler) const;

    bool operator==(const ColorSpace&) const = default;

    int matrix = SWS_CS_ITU709;
    bool fullRange = false;
};

/// Converts frames to RGB888. The scaler and the image are reused while the frames stay alike.
class FrameConverter {
public:
    /// A hardware frame is read back first. On failure the previous image stays.
    bool convertFrameToImage(const AVFrame* frame);

    /// The last converted frame. Copies of it are not touched by later conversions.
    const QImage& image() const { return m_image; }
    void clear() { m_image = {}; }

private:
    struct ScalerKey {
        bool operator==(const ScalerKey&) const = default;

        int format = AV_PIX_FMT_NONE;
        QSize size;
        ColorSpace colorSpace;
    };

    bool prepareScaler(const ScalerKey& key);

    ScalerPtr m_scaler;
    ScalerKey m_key;
    QImage m_image;
};

/// The part of the picture where `after` differs from `before`, empty where it doesn't. The whole picture
/// when the two cannot be compared: a missing `before`, another size, format or colour space, or frames in
/// the GPU's memory.
QRect changedArea(const AVFrame* before, const AVFrame* after);

/// One frame as an RGB888 image; null when it has no picture or cannot be converted. Thread-safe.
QImage avFrameToImage(const AVFrame* frame);

/// A copy of an image as an RGB24 frame; null for a null image.
FramePtr imageToAvFrame(const QImage& image);
