#pragma once

#include "media/frame_converter.h"

class VideoRenderWidget;

/// The newest picture of the device's screen, for screenshots and recordings. GUI thread.
/// A frame is converted only when it is asked for, at most once, and not at all if the renderer already has.
class CaptureSource {
public:
    explicit CaptureSource(const VideoRenderWidget& renderer);

    /// Keeps a reference to a frame that is about to be displayed.
    void storeLastFrame(const AVFrame* frame);
    /// Call after the renderer was given the last frame.
    void noteDisplayed();
    void clear();

    const AVFrame* lastFrame() const { return m_lastFrame.get(); }
    int rotationAngle() const;
    QSize viewSize() const;

    /// The picture before turning; null when there is none.
    QImage screenshotImage();
    /// False when the last frame could not be converted, and `screenshotImage` gave an earlier one.
    bool isCurrent() const { return m_rendererHasLastFrame || m_lastFrameConverted; }

private:
    const VideoRenderWidget& m_renderer;
    FramePtr m_lastFrame;
    FrameConverter m_converter;
    bool m_rendererHasLastFrame = false;
    bool m_lastFrameConverted = false;
};
