/*
 * Shows decoded frames in a graphics scene with a single video item, and saves the latest frame as
 * a PNG on request. The decoder works on its own thread and delivers by signal to `updateFrame`,
 * which keeps the frame for screenshots, passes it to the video sink and reports a change of
 * shape. Turning and resizing both end in `fitVideo`, which sizes the item, the scene and the
 * view's scale anew.
 */
#include "media/video_player_widget.h"

#include "core/paths.h"
#include "media/capture_files.h"
#include "media/h264_decoder.h"

#include <QDebug>
#include <QGraphicsVideoItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QThread>
#include <QVideoSink>

namespace {

constexpr QSize kPreferredSize(400, 600);
constexpr int kScreenshotDebounceMs = 800;

QImage frameToImage(QVideoFrame frame)
{
    // Pixel formats that `QImage` shares are copied straight from the first plane; others, such as
    // YUV, have no equivalent and are converted by `toImage`.
    const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format == QImage::Format_Invalid)
        return frame.toImage();
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    // The inner image only points into the mapped memory, so the deep copy has to be made before
    // `unmap`.
    const QImage image
        = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format).copy();
    frame.unmap();
    return image;
}

} // namespace

VideoPlayerWidget::VideoPlayerWidget(QWidget* parent)
    : QWidget(parent)
    , m_decoderThread(new QThread(this))
    , m_decoder(new H264Decoder)
    , m_scene(new QGraphicsScene(this))
    , m_view(new QGraphicsView(m_scene, this))
    , m_videoItem(new QGraphicsVideoItem)
    , m_screenshotDirectory(screenshotDirectory())
{
    m_scene->addItem(m_videoItem);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWidth(0);
    m_view->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    // Mouse events pass the view and its viewport by and reach this widget.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_view);
    setMouseTracking(true);

    connect(m_videoItem, &QGraphicsVideoItem::nativeSizeChanged, this,
            &VideoPlayerWidget::onVideoNativeSizeChanged);
    connect(m_decoder, &H264Decoder::signalFrameReady, this, &VideoPlayerWidget::updateFrame);
    // The decoder has no parent, because an object with one cannot be moved to another thread.
    // This connection is what deletes it.
    connect(m_decoderThread, &QThread::finished, m_decoder, &QObject::deleteLater);
    m_decoder->moveToThread(m_decoderThread);
    m_decoderThread->start();
}

VideoPlayerWidget::~VideoPlayerWidget()
{
    // The item lives until the base class destructor deletes the scene. A size change reported by
    // then would call a slot of a widget that is already partly destroyed.
    m_videoItem->disconnect(this);
    m_decoderThread->quit();
    // The thread object is a child of this widget, and destroying a `QThread` that still runs
    // aborts the program.
    m_decoderThread->wait();
}

QSize VideoPlayerWidget::sizeHint() const
{
    return kPreferredSize;
}

VideoPosition VideoPlayerWidget::mapToVideo(QPointF position) const
{
    const QWidget* viewport = m_view->viewport();
    // The position is taken relative to the viewport, the area in which the picture is fitted.
    return mapViewToVideo(viewport->mapFrom(this, position.toPoint()), viewport->size(), m_aspectRatio,
                          m_rotation);
}

void VideoPlayerWidget::clearVideo()
{
    m_videoItem->videoSink()->setVideoFrame({});
    fitVideo();
}

void VideoPlayerWidget::updateFrame(QSharedPointer<QVideoFrame> frame)
{
    if (!frame || frame->size().isEmpty())
        return;

    m_latestFrame = frame;
    m_videoItem->videoSink()->setVideoFrame(*frame);
    m_view->viewport()->update();

    // The ratio is that of the turned picture: a 1080 x 2400 frame gives 0.45 upright and about
    // 2.22 after a quarter turn.
    const QSize displayed = rotatedSize(frame->size(), m_rotation);
    const float ratio = float(displayed.width()) / float(displayed.height());
    if (!qFuzzyCompare(ratio, m_aspectRatio)) {
        m_aspectRatio = ratio;
        emit aspectRatioChanged(ratio);
    }
}

void VideoPlayerWidget::setWidgetRotateAngle(int angle, bool pageIsFullScreen)
{
    // Compared before `m_rotation` is overwritten. Going from 0 to 90 swaps the sides, going from
    // 0 to 180 does not.
    const bool sidesSwap = isQuarterTurn(angle) != isQuarterTurn(m_rotation);
    m_rotation = normalizeRotationAngle(angle);
    m_videoItem->setRotation(m_rotation);
    fitVideo();
    if (!sidesSwap)
        return;
    // Inverting the ratio gives the new shape without waiting for a frame. In full screen it is
    // stored but not announced.
    m_aspectRatio = 1 / m_aspectRatio;
    if (!pageIsFullScreen)
        emit aspectRatioChanged(m_aspectRatio);
}

void VideoPlayerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitVideo();
}

void VideoPlayerWidget::onVideoNativeSizeChanged(QSizeF size)
{
    if (!size.isEmpty())
        fitVideo();
}

void VideoPlayerWidget::fitVideo()
{
    // The item gets the size it must have before its own rotation: in a 400 x 600 widget at 90
    // degrees it is 600 x 400, which covers 400 x 600 once turned.
    m_videoItem->setSize(rotatedSize(size(), m_rotation));
    // Rotation about the item's origin moves it to negative coordinates, so the scene rectangle
    // has to follow.
    m_scene->setSceneRect(m_videoItem->sceneBoundingRect());
    m_view->fitInView(m_videoItem, Qt::KeepAspectRatio);
}

void VideoPlayerWidget::onScreenshot()
{
    // The clock is invalid until the first screenshot, which is therefore never held back. A
    // rejected request does not restart it, so repeated ones cannot prolong the pause.
    if (m_screenshotClock.isValid() && m_screenshotClock.elapsed() < kScreenshotDebounceMs)
        return;
    if (!m_latestFrame || !m_latestFrame->isValid()) {
        qInfo() << "no video frame available for screenshot";
        return;
    }
    // Started before the image is converted and written, so a failed attempt counts as well.
    m_screenshotClock.start();

    const QString path = makeScreenshotFilePath(m_screenshotDirectory);
    const QImage image = frameToImage(*m_latestFrame);
    if (image.isNull())
        qInfo() << "convert frame to image failed!";
    else if (!saveRotatedPng(image, path, m_rotation))
        qInfo() << "save png failed:" << path;
}
