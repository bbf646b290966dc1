/*
 * Works out how a picture turned in quarter turns fits into a view, and which place in the picture
 * a view point shows. Drawing and the search for changed areas share `frameImageTransform`, so
 * they agree on where a pixel lands. `mapViewToVideo` does its own arithmetic for the way back and
 * has to be kept in step with that transform.
 */
#include "media/video_geometry.h"

#include <QImage>
#include <QPainter>

int normalizeRotationAngle(int angle)
{
    // Adding 360 makes a negative remainder positive before the division: -90 becomes 270, -1
    // becomes 359 and then 270, and 450 becomes 90.
    return (angle % 360 + 360) % 360 / 90 * 90;
}

bool isQuarterTurn(int angle)
{
    return normalizeRotationAngle(angle) % 180 != 0;
}

QSize rotatedSize(QSize size, int angle)
{
    return isQuarterTurn(angle) ? size.transposed() : size;
}

QImage rotatedImage(const QImage& image, int angle)
{
    return angle == 0 ? image : image.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
}

QTransform frameImageTransform(const QRect& target, QSize image, int angle)
{
    const QSizeF source = rotatedSize(image, angle);
    const QSizeF fit = source.scaled(target.size(), Qt::KeepAspectRatio);
    QTransform transform;
    // The steps apply to a point from the last to the first: centre the image on the origin, turn,
    // scale, move to the target's centre. A 200 x 100 image turned by 90 in a 100 x 100 target is
    // scaled by 0.5, and its top left corner lands at (75, 0).
    transform.translate(QRectF(target).center().x(), QRectF(target).center().y());
    transform.scale(fit.width() / source.width(), fit.height() / source.height());
    transform.rotate(normalizeRotationAngle(angle));
    transform.translate(-image.width() / 2.0, -image.height() / 2.0);
    return transform;
}

void drawFrameImage(QPainter* painter, const QRect& target, const QImage& image, int angle)
{
    if (image.isNull() || target.isEmpty())
        return;

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(frameImageTransform(target, image.size(), angle), true);
    painter->drawImage(QPoint(), image);
    painter->restore();
}

QRect viewAreaOfPicture(const QRect& picture, const QRect& target, QSize image, int angle)
{
    if (picture.isEmpty() || target.isEmpty() || image.isEmpty())
        return {};
    // Smooth scaling blends each shown pixel with its neighbours in the picture.
    constexpr int kFilterReach = 1;
    // The margin is needed on both sides of the mapping: one picture pixel covers several view
    // pixels when enlarged, but less than one when reduced.
    const QRect grown = picture.adjusted(-kFilterReach, -kFilterReach, kFilterReach, kFilterReach);
    return frameImageTransform(target, image, angle)
        .mapRect(QRectF(grown))
        .toAlignedRect()
        .adjusted(-kFilterReach, -kFilterReach, kFilterReach, kFilterReach)
        .intersected(target);
}

VideoPosition mapViewToVideo(QPoint point, QSize view, float aspect, int angle)
{
    if (view.isEmpty())
        return {};

    const auto width = float(view.width());
    const auto height = float(view.height());
    float shownWidth = width;
    float shownHeight = height;
    // In a 400 x 400 view an aspect of 0.5 gives a shown width of 200 with bars of 100. A point at
    // x = 100 then maps to 0, and one at x = 50 to -0.25.
    if (!qFuzzyCompare(width / height, aspect)) {
        if (width / height > aspect)
            shownWidth = aspect * height;
        else
            shownHeight = width / aspect;
    }
    const float x = (float(point.x()) - (width - shownWidth) / 2) / shownWidth;
    const float y = (float(point.y()) - (height - shownHeight) / 2) / shownHeight;

    // Undoes the turn: at 90 degrees the view's top right (1, 0) is the picture's top left (0, 0).
    // Only these exact values match, so the angle has to be normalized already.
    switch (angle) {
    case 90:
        return {y, 1 - x};
    case 180:
        return {1 - x, 1 - y};
    case 270:
        return {1 - y, x};
    default:
        return {x, y};
    }
}
