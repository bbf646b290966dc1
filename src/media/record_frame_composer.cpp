/*
 * Fits whatever the capture source shows into pictures of one size. The constructor picks that
 * size from the last frame, the screenshot or the view, in that order, and stores a black picture;
 * `compose()` then replaces the stored picture when the screen or its angle changes, and hands it
 * out.
 */
#include "media/record_frame_composer.h"

#include "media/capture_source.h"
#include "media/video_geometry.h"

#include <QDebug>
#include <QPainter>

namespace {

constexpr QSize kFallbackSize(1280, 720);

QImage blackImage(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::black);
    return image;
}

QImage composeRecordFrame(const QImage& image, int angle, QSize size)
{
    QImage picture = rotatedImage(image, angle);
    if (picture.size() == size)
        return picture;

    // A 1080x2400 screen left upright in a 2400x1080 recording shrinks to 486x1080 and is drawn at
    // x = (2400 - 486) / 2 = 957, with black on both sides.
    picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage frame = blackImage(size);
    QPainter(&frame).drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2,
                               picture);
    return frame;
}

} // namespace

QSize RecordFrameComposer::landscapeEvenSize(QSize size)
{
    const auto [shorter, longer] = std::minmax({size.width(), size.height()});
    const QSize even(longer & ~1, shorter & ~1);
    return even.isEmpty() ? QSize() : even;
}

RecordFrameComposer::RecordFrameComposer(CaptureSource& source)
    : m_source(source)
{
    const QImage screen = source.screenshotImage();
    const AVFrame* frame = source.lastFrame();
    QSize size = landscapeEvenSize(frame ? QSize(frame->width, frame->height) : screen.size());
    if (!size.isValid())
        size = landscapeEvenSize(source.viewSize());
    m_composed = blackImage(size.isValid() ? size : kFallbackSize);
    if (screen.isNull())
        qInfo() << "start screen recording: no initial frame, use placeholder frame size"
                << m_composed.size();
}

QImage RecordFrameComposer::compose()
{
    const QImage screen = m_source.screenshotImage();
    const int angle = m_source.rotationAngle();
    // The cache key can stay the same when only the device is turned, so the angle is compared as
    // well.
    if (!screen.isNull() && (screen.cacheKey() != m_composedKey || angle != m_composedAngle)) {
        m_composed = composeRecordFrame(screen, angle, m_composed.size());
        m_composedKey = screen.cacheKey();
        m_composedAngle = angle;
    }
    return m_composed;
}
