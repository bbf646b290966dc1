#pragma once

#include <QSize>

class QImage;
class QPainter;
class QPoint;
class QRect;
class QTransform;

/// Width over height of the device's screen until the first frame says otherwise.
inline constexpr double kDefaultAspectRatio = 1080.0 / 1520.0;

/// A point on the device's screen: 0 to 1 inside the picture, beyond that on the bars around it.
struct VideoPosition {
    float x = 0;
    float y = 0;
};

/// Rounds any angle down to 0, 90, 180 or 270 degrees. Angles turn the picture clockwise.
int normalizeRotationAngle(int angle);
bool isQuarterTurn(int angle);
QSize rotatedSize(QSize size, int angle);
QImage rotatedImage(const QImage& image, int angle);

/// Where a picture of size `image` goes in `target`: turned by `angle`, as large as fits and centred.
QTransform frameImageTransform(const QRect& target, QSize image, int angle);

/// Draws the image by `frameImageTransform`. The rest of `target` is left as it is.
void drawFrameImage(QPainter* painter, const QRect& target, const QImage& image, int angle);

/// The part of `target` that `drawFrameImage` changes when the pixels in `picture` change; empty for an
/// empty `picture`.
QRect viewAreaOfPicture(const QRect& picture, const QRect& target, QSize image, int angle);

/// The inverse of `drawFrameImage`: the place in the picture that `point` of a view shows.
/// `aspect` is that of the picture as displayed, after turning.
VideoPosition mapViewToVideo(QPoint point, QSize view, float aspect, int angle);
