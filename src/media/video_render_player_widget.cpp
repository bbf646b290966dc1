/*
 * Connects the decoder's thread to the widget that draws and to the screenshot and recording
 * controllers. A decoded frame goes into the mailbox on the thread that decoded it, and a queued
 * call takes it out on the GUI thread, where `updateFrame` gives it to the capture source and then
 * to the display. While native rendering is suspended the render widget is hidden and this widget
 * paints the picture itself. A new stream first resets the decoder and then the playback state;
 * destruction closes the input, ends the recording and then stops the thread.
 */
#include "media/video_render_player_widget.h"

#include "core/app_signals.h"
#include "media/capture_source.h"
#include "media/frame_mailbox.h"
#include "media/recording_controller.h"
#include "media/repeated_log.h"
#include "media/screenshot_controller.h"
#include "media/video_decoder.h"
#include "media/win_video_render_widget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QVideoFrame>

namespace {

constexpr QSize kPreferredSize(400, 600);
constexpr int kSavedToastMs = 4500;
constexpr int kNoFrameLogLimit = 3;

} // namespace

VideoRenderPlayerWidget::VideoRenderPlayerWidget(QWidget* parent)
    : QWidget(parent)
    , m_decoderThread(new QThread(this))
    , m_decoder(new VideoDecoder)
    , m_renderWidget(new WinVideoRenderWidget(this))
    , m_mailbox(std::make_unique<FrameMailbox>())
    , m_capture(std::make_unique<CaptureSource>(*m_renderWidget))
    , m_screenshots(std::make_unique<ScreenshotController>(*m_capture))
    , m_recording(std::make_unique<RecordingController>(*m_capture, *m_decoder))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_renderWidget);
    setMouseTracking(true);

    connect(m_screenshots.get(), &ScreenshotController::saved, this,
            [](const QString& path) { showSavedToast(tr("Screenshot saved:\n%1"), path); });
    connect(m_recording.get(), &RecordingController::saved, this,
            [](const QString& path) { showSavedToast(tr("Screen recording saved:\n%1"), path); });
    connect(m_recording.get(), &RecordingController::recordingChanged, this,
            &VideoRenderPlayerWidget::sigUpdateScreenRecordState);

    // The decoder is created without a parent so that it can change threads; it is deleted when
    // its thread finishes.
    m_decoder->moveToThread(m_decoderThread);
    connect(m_decoderThread, &QThread::finished, m_decoder, &QObject::deleteLater);
    // The signal carries a bare pointer. A direct call gives the frame an owner in the mailbox at
    // once, whereas a queued call dropped along with this widget would leak it.
    connect(m_decoder, &VideoDecoder::sigDecodedVideoFrameReady, this,
            &VideoRenderPlayerWidget::enqueueDecodedFrame, Qt::DirectConnection);
    m_decoderThread->setObjectName("tarnix-video-decoder");
    m_decoderThread->start();
}

VideoRenderPlayerWidget::~VideoRenderPlayerWidget()
{
    m_decoder->closeInput();
    {
        // Keeps this widget from passing on a change of the recording state while it is being
        // destroyed. The controller's own signals are not blocked, so a saved file can still be
        // announced.
        const QSignalBlocker ownerIsGoing(this);
        // Has to come before the thread ends, because the controller works with the decoder, which
        // is deleted then.
        m_recording->stopSynchronously();
    }
    m_decoderThread->quit();
    // From here on no direct call to `enqueueDecodedFrame` can arrive, so the mailbox can be
    // destroyed.
    m_decoderThread->wait();
}

QWidget* VideoRenderPlayerWidget::renderWidget() const
{
    return m_renderWidget;
}

QSize VideoRenderPlayerWidget::sizeHint() const
{
    return kPreferredSize;
}

void VideoRenderPlayerWidget::enqueueDecodedFrame(AVFrame* frame)
{
    // The mailbox owns the frame whatever `put` returns; the result only decides whether a call is
    // posted to fetch it.
    if (frame && m_mailbox->put(FramePtr(frame))) {
        QMetaObject::invokeMethod(this, &VideoRenderPlayerWidget::processPendingDecodedFrame,
                                  Qt::QueuedConnection);
    }
}

void VideoRenderPlayerWidget::processPendingDecodedFrame()
{
    // The mailbox may have been emptied by `resetPlayback` since the call was posted. The null
    // frame is then ignored.
    updateFrame(m_mailbox->take().release());
}

void VideoRenderPlayerWidget::updateFrame(AVFrame* frame)
{
    if (!frame)
        return;

    // A frame without a picture leaves the last known size in place.
    if (hasPicture(frame))
        m_videoSize = {frame->width, frame->height};
    // Has to come before `display`, which gives the pointer away; the frame is not touched after
    // that. A screenshot that waits for `onFrame` also needs the frame to be in the capture source
    // by then.
    m_capture->storeLastFrame(frame);
    display(frame);
    m_screenshots->onFrame();

    updateAspectRatio(true);
    // The signal is emitted once for each playback, as only `resetPlayback` clears the flag.
    if (!std::exchange(m_firstFrameShown, true))
        emit firstFrameRendered();
}

void VideoRenderPlayerWidget::updateFrame(QSharedPointer<QVideoFrame> frame)
{
    if (frame && frame->isValid())
        updateFrame(imageToAvFrame(frame->toImage()).release());
}

void VideoRenderPlayerWidget::refreshRenderedFrame()
{
    const AVFrame* last = m_capture->lastFrame();
    // `display` gives its frame away, so it gets a clone and the capture source keeps its own.
    // With no frame, or if cloning fails, the render widget is only asked to repaint.
    if (AVFrame* clone = last ? av_frame_clone(last) : nullptr)
        display(clone);
    else
        m_renderWidget->update();
}

void VideoRenderPlayerWidget::display(AVFrame* frame)
{
    m_renderWidget->displayDecodedFrame(frame);
    m_capture->noteDisplayed();
    if (m_nativeRenderSuspended)
        update();
}

void VideoRenderPlayerWidget::setWidgetRotateAngle(int angle, bool pageIsFullScreen)
{
    m_renderWidget->setRotationAngle(angle);
    if (m_nativeRenderSuspended)
        update();
    // Uses the size of the last frame, so a turn changes the ratio without waiting for a new one.
    // In full screen the ratio is stored without a signal.
    updateAspectRatio(!pageIsFullScreen);
}

void VideoRenderPlayerWidget::updateAspectRatio(bool emitChange)
{
    // Until a frame has given a size, the initial ratio stays in force.
    if (m_videoSize.isEmpty())
        return;
    const QSize displayed = rotatedSize(m_videoSize, m_renderWidget->rotationAngle());
    const float ratio = float(displayed.width()) / float(displayed.height());
    if (qFuzzyCompare(m_displayAspect, ratio))
        return;
    m_displayAspect = ratio;
    if (emitChange)
        emit aspectRatioChanged(ratio);
}

VideoPosition VideoRenderPlayerWidget::mapToVideoPosition(QPointF position) const
{
    // The layout leaves a hidden child at its old size, while the picture goes on filling this widget.
    const QRect view = m_nativeRenderSuspended ? rect() : m_renderWidget->geometry();
    // The position is relative to this widget; subtracting the view's corner makes it relative to
    // the picture area.
    return mapViewToVideo(position.toPoint() - view.topLeft(), view.size(), m_displayAspect,
                          m_renderWidget->rotationAngle());
}

QImage VideoRenderPlayerWidget::renderFrameImage(QSize size)
{
    const QImage picture = m_capture->screenshotImage();
    if (picture.isNull() || size.isEmpty())
        return {};

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // `QImage` is null when its memory could not be allocated.
    if (image.isNull())
        return {};
    // The bars beside the picture stay transparent, since `drawFrameImage` does not touch them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawFrameImage(&painter, image.rect(), picture, m_renderWidget->rotationAngle());
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

void VideoRenderPlayerWidget::setNativeRenderSuspended(bool suspend)
{
    // Passed on even if nothing changes here; the steps after the check run only on a real change.
    m_renderWidget->setNativeRenderSuspended(suspend);
    if (std::exchange(m_nativeRenderSuspended, suspend) == suspend)
        return;
    m_renderWidget->setVisible(!suspend);
    // Paints at once instead of waiting for the event loop, so that the picture is there as soon
    // as the render widget is hidden. The flag is already set, which `paintEvent` needs in order
    // to draw.
    if (suspend)
        repaint();
}

void VideoRenderPlayerWidget::setRenderingPaused(bool paused)
{
    m_renderWidget->setRenderingPaused(paused);
}

void VideoRenderPlayerWidget::resetNativeRender()
{
    m_renderWidget->resetSwapChain();
}

void VideoRenderPlayerWidget::clearRenderedFrame()
{
    m_renderWidget->clearFrame();
    if (m_nativeRenderSuspended)
        update();
}

void VideoRenderPlayerWidget::paintEvent(QPaintEvent* event)
{
    if (!m_nativeRenderSuspended)
        return;
    QPainter painter(this);
    // Supplies the black bars, as drawing the picture leaves the rest of the widget alone.
    painter.fillRect(event->rect(), Qt::black);
    drawFrameImage(&painter, rect(), m_renderWidget->currentImage(), m_renderWidget->rotationAngle());
}

void VideoRenderPlayerWidget::resetPlayback()
{
    // Screenshots are refused from here until the next stream shows its first frame.
    m_firstFrameShown = false;
    // The frame taken is freed at once, so a call already posted finds nothing from before the
    // reset.
    m_mailbox->take();
    m_screenshots->reset();
    m_recording->stop();
    // Cleared after both controllers have been told to stop, because they work from this source.
    m_capture->clear();
    clearRenderedFrame();
}

void VideoRenderPlayerWidget::prepareForNewStream()
{
    // Blocks until the decoder's thread has dropped its queue and codec. Without the wait, a
    // packet still being decoded could put an old frame into the mailbox after `resetPlayback` had
    // emptied it. Calling this on the decoder's thread would deadlock, and that thread has to be
    // running.
    QMetaObject::invokeMethod(m_decoder, &VideoDecoder::resetForNewStream, Qt::BlockingQueuedConnection);
    resetPlayback();
}

void VideoRenderPlayerWidget::onScreenshot()
{
    if (m_firstFrameShown) {
        m_screenshots->request();
        return;
    }
    RepeatedLog::player().report("capture.screenshot.ignored_no_first_frame", kNoFrameLogLimit,
                                 "screenshot ignored: first video frame is not ready",
                                 "screenshot ignored because first frame is not ready");
}

void VideoRenderPlayerWidget::onScreenRecording()
{
    // The controller is told whether a frame has been shown, since it cannot see that flag itself.
    m_recording->toggle(m_firstFrameShown);
}

void VideoRenderPlayerWidget::stopScreenRecording()
{
    m_recording->stop();
}

void VideoRenderPlayerWidget::stopScreenRecordingSynchronously()
{
    m_recording->stopSynchronously();
}

void VideoRenderPlayerWidget::showSavedToast(const QString& message, const QString& path)
{
    // The path replaces `%1` in the translated message, on Windows with backslashes.
    emit AppSignals::instance().noticeRequested(tr("Tarnix"), message.arg(QDir::toNativeSeparators(path)),
                                                NoticeIcon::Information, kSavedToastMs);
}
