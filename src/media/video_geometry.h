#pragma once

#include <QSize>

class QImage;
class QPainter;
class QPoint;
class QRect;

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

/// Draws the image turned by `angle`, as large as fits and centred in `target`. The rest is left as it is.
void drawFrameImage(QPainter* painter, const QRect& target, const QImage& image, int angle);

/// The inverse of `drawFrameImage`: the place in the picture that `point` of a view shows.
/// `aspect` is that of the picture as displayed, after turning.
VideoPosition mapViewToVideo(QPoint point, QSize view, float aspect, int angle);
