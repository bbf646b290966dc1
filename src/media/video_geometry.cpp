#include "media/video_geometry.h"

#include <QImage>
#include <QPainter>

int normalizeRotationAngle(int angle)
{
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

void drawFrameImage(QPainter* painter, const QRect& target, const QImage& image, int angle)
{
    if (image.isNull() || target.isEmpty())
        return;

    const QSizeF source = rotatedSize(image.size(), angle);
    const QSizeF fit = source.scaled(target.size(), Qt::KeepAspectRatio);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(QRectF(target).center());
    painter->scale(fit.width() / source.width(), fit.height() / source.height());
    painter->rotate(normalizeRotationAngle(angle));
    painter->drawImage(QRectF(-image.width() / 2.0, -image.height() / 2.0, image.width(), image.height()),
                       image);
    painter->restore();
}

VideoPosition mapViewToVideo(QPoint point, QSize view, float aspect, int angle)
{
    if (view.isEmpty())
        return {};

    const auto width = float(view.width());
    const auto height = float(view.height());
    float shownWidth = width;
    float shownHeight = height;
    if (!qFuzzyCompare(width / height, aspect)) {
        if (width / height > aspect)
            shownWidth = aspect * height;
        else
            shownHeight = width / aspect;
    }
    const float x = (float(point.x()) - (width - shownWidth) / 2) / shownWidth;
    const float y = (float(point.y()) - (height - shownHeight) / 2) / shownHeight;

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
