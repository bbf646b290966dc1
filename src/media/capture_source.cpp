/*
 * Holds the newest frame and turns it into an image on request. For each frame `storeLastFrame`
 * comes first and resets both flags, then `noteDisplayed` records whether the renderer has an
 * image of it.
 */
#include "media/capture_source.h"

#include "media/video_render_widget.h"

#include <QDebug>

CaptureSource::CaptureSource(const VideoRenderWidget& renderer)
    : m_renderer(renderer)
{
}

void CaptureSource::storeLastFrame(const AVFrame* frame)
{
    if (!hasPicture(frame))
        return;
    FramePtr clone(av_frame_clone(frame));
    if (!clone) {
        qInfo() << "clone frame for screenshot failed";
        return;
    }
    // Replaced only once the clone exists, so a failed clone leaves the earlier frame and its
    // flags as they were.
    m_lastFrame = std::move(clone);
    m_rendererHasLastFrame = false;
    m_lastFrameConverted = false;
}

void CaptureSource::noteDisplayed()
{
    m_rendererHasLastFrame
        = !m_renderer.isRenderingPaused() && m_renderer.renderPathName() == VideoRenderWidget::kCpuPathName;
}

void CaptureSource::clear()
{
    m_lastFrame.reset();
    m_converter.clear();
    m_rendererHasLastFrame = false;
    m_lastFrameConverted = false;
}

int CaptureSource::rotationAngle() const
{
    return m_renderer.rotationAngle();
}

QSize CaptureSource::viewSize() const
{
    return m_renderer.size();
}

QImage CaptureSource::screenshotImage()
{
    const QImage painted = m_renderer.currentImage();
    if (m_rendererHasLastFrame && !painted.isNull())
        return painted;
    // After a failure the flag stays false and the next request tries again; the converter may
    // still hold an earlier picture, which is then returned.
    if (!m_lastFrameConverted)
        m_lastFrameConverted = m_converter.convertFrameToImage(m_lastFrame.get());
    return m_converter.image().isNull() ? painted : m_converter.image();
}
