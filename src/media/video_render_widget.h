#pragma once

#include <QWidget>

struct AVFrame;
Q_MOC_INCLUDE("media/ffmpeg.h")

enum class RenderMode { Unknown = 0, Cpu = 1, GpuSwapChain = 2, GpuMetal = 3 };

const char* renderModeName(RenderMode mode);

/// A widget that shows decoded frames, turned and fitted with their aspect ratio kept. GUI thread.
class VideoRenderWidget : public QWidget {
    Q_OBJECT

public:
    /// The `renderPathName` of a widget that paints `currentImage` in its paint event.
    static constexpr char kCpuPathName[] = "PaintEvent";

    using QWidget::QWidget;

    virtual QString renderPathName() const = 0;
    /// The last frame that went through the CPU, before turning. Null when there is none.
    virtual QImage currentImage() const = 0;
    /// Asks for the picture to be drawn again.
    virtual void update() { QWidget::update(); }

    int rotationAngle() const { return m_rotationAngle; }
    QSize frameSize() const { return m_frameSize; }

    /// While paused, frames are dropped unseen and nothing is drawn.
    void setRenderingPaused(bool paused) { m_renderingPaused = paused; }
    bool isRenderingPaused() const { return m_renderingPaused; }

public slots:
    /// Takes ownership of the frame.
    virtual void displayDecodedFrame(AVFrame* frame) = 0;
    /// Forgets the picture and shows black.
    virtual void clearFrame() = 0;
    void setRotationAngle(int angle);

signals:
    void frameSizeChanged(QSize size);

protected:
    void updateFrameSize(const AVFrame* frame);

private:
    int m_rotationAngle = 0;
    QSize m_frameSize;
    bool m_renderingPaused = false;
};
