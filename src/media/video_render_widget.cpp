#include "media/video_render_widget.h"

#include "media/ffmpeg.h"
#include "media/video_geometry.h"

const char* renderModeName(RenderMode mode)
{
    switch (mode) {
    case RenderMode::Cpu:
        return "CPU/QPainter";
    case RenderMode::GpuSwapChain:
        return "GPU/D3D11 swap chain";
    case RenderMode::GpuMetal:
        return "GPU/Metal";
    default:
        return "Unknown";
    }
}

void VideoRenderWidget::setRotationAngle(int angle)
{
    const int normalized = normalizeRotationAngle(angle);
    if (normalized == m_rotationAngle)
        return;
    m_rotationAngle = normalized;
    update();
}

void VideoRenderWidget::updateFrameSize(const AVFrame* frame)
{
    if (!hasPicture(frame) || m_frameSize == QSize(frame->width, frame->height))
        return;
    m_frameSize = {frame->width, frame->height};
    emit frameSizeChanged(m_frameSize);
}
