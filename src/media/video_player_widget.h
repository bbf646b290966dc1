#pragma once

#include "media/video_geometry.h"

#include <QElapsedTimer>
#include <QSharedPointer>
#include <QVideoFrame>
#include <QWidget>

class H264Decoder;
class QGraphicsScene;
class QGraphicsVideoItem;
class QGraphicsView;

/// A simpler screen player, built on Qt Multimedia's own video item: software decoding and no recording.
/// The device window uses `VideoRenderPlayerWidget` instead. GUI thread; the decoder has a thread of its own.
class VideoPlayerWidget : public QWidget {
    Q_OBJECT

public:
    explicit VideoPlayerWidget(QWidget* parent = nullptr);
    ~VideoPlayerWidget() override;

    H264Decoder* decoder() const { return m_decoder; }
    /// Width over height of the picture as displayed.
    double aspectRatio() const { return m_aspectRatio; }
    VideoPosition mapToVideo(QPointF position) const;
    void clearVideo();

    QSize sizeHint() const override;

public slots:
    void setWidgetRotateAngle(int angle, bool pageIsFullScreen = false);
    void onScreenshot();
    void updateFrame(QSharedPointer<QVideoFrame> frame);
    void onVideoNativeSizeChanged(QSizeF size);

signals:
    void aspectRatioChanged(double aspectRatio);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitVideo();

    QThread* const m_decoderThread;
    H264Decoder* const m_decoder; // deleted when its thread finishes
    QGraphicsScene* const m_scene;
    QGraphicsView* const m_view;
    QGraphicsVideoItem* const m_videoItem; // owned by the scene

    QSharedPointer<QVideoFrame> m_latestFrame;
    float m_aspectRatio = kDefaultAspectRatio;
    int m_rotation = 0;
    QElapsedTimer m_screenshotClock;
    const QString m_screenshotDirectory;
};
