#pragma once

#include "media/video_geometry.h"

#include <QSharedPointer>
#include <QWidget>

#include <memory>

class CaptureSource;
class FrameMailbox;
class QThread;
class QVideoFrame;
class RecordingController;
class ScreenshotController;
class VideoDecoder;
class WinVideoRenderWidget;
struct AVFrame;
Q_MOC_INCLUDE("media/ffmpeg.h")
Q_MOC_INCLUDE(<QVideoFrame>)

/// Shows a device's screen, and takes screenshots and recordings of it. GUI thread.
///
/// It owns the decoder and the thread that runs it. When the GUI thread falls behind, only the newest
/// decoded frame is shown.
class VideoRenderPlayerWidget : public QWidget {
    Q_OBJECT

public:
    explicit VideoRenderPlayerWidget(QWidget* parent = nullptr);
    /// Saves a running recording and waits for the decoder thread.
    ~VideoRenderPlayerWidget() override;

    /// Where the screen stream goes in: see `VideoDecoder::connectInput`.
    VideoDecoder* decoder() const { return m_decoder; }
    /// The child that draws the picture.
    QWidget* renderWidget() const;

    /// Width over height of the picture as displayed.
    double aspectRatio() const { return m_displayAspect; }
    bool hasRenderedFirstFrame() const { return m_firstFrameShown; }

    /// The place on the device's screen under a point of this widget. Not clamped.
    VideoPosition mapToVideoPosition(QPointF position) const;
    /// The picture as displayed, fitted into a transparent image. Null without a picture.
    QImage renderFrameImage(QSize size);

    /// While suspended the native child is hidden and this widget paints the picture itself.
    void setNativeRenderSuspended(bool suspend);
    /// While paused, frames are dropped unseen; `refreshRenderedFrame` catches up afterwards.
    void setRenderingPaused(bool paused);
    void resetNativeRender();
    void clearRenderedFrame();

    /// Forgets the picture and pending screenshots, and stops a recording.
    void resetPlayback();
    /// Resets the decoder, waiting for it, and then the playback.
    void prepareForNewStream();

    QSize sizeHint() const override;

public slots:
    /// In full screen the aspect ratio changes without `aspectRatioChanged`.
    void setWidgetRotateAngle(int angle, bool pageIsFullScreen = false);
    /// Shows the last frame again.
    void refreshRenderedFrame();

    void onScreenshot();
    /// Starts a recording, or stops the one that is running.
    void onScreenRecording();
    void stopScreenRecording();
    /// Returns when the file is in its place.
    void stopScreenRecordingSynchronously();

    /// Takes ownership of the frame and shows it.
    void updateFrame(AVFrame* frame);
    void updateFrame(QSharedPointer<QVideoFrame> frame);
    /// Takes ownership of the frame and shows it soon, unless a newer one comes first. Any thread.
    void enqueueDecodedFrame(AVFrame* frame);

signals:
    void aspectRatioChanged(double aspectRatio);
    /// Once for each stream.
    void firstFrameRendered();
    void sigUpdateScreenRecordState(bool bIsRecording);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void showSavedToast(const QString& message, const QString& path);

    void processPendingDecodedFrame();
    void display(AVFrame* frame);
    void updateAspectRatio(bool emitChange);

    QThread* const m_decoderThread;
    VideoDecoder* const m_decoder; // deleted when its thread finishes
    WinVideoRenderWidget* const m_renderWidget;
    const std::unique_ptr<FrameMailbox> m_mailbox;
    const std::unique_ptr<CaptureSource> m_capture;
    const std::unique_ptr<ScreenshotController> m_screenshots;
    const std::unique_ptr<RecordingController> m_recording;

    QSize m_videoSize;
    float m_displayAspect = kDefaultAspectRatio;
    bool m_firstFrameShown = false;
    bool m_nativeRenderSuspended = false;
};
