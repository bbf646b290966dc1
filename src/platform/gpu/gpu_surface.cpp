/*
 * Maps a hardware frame into readable memory and tells which texture format its planes need.
 * canDraw() and formatOf() judge frames without mapping them; map() drops the earlier mapping
 * before it makes a new one.
 */
#include "platform/gpu/gpu_surface.h"

namespace platform {

bool GpuSurface::canDraw(const AVFrame* frame)
{
    return frame && (frame->format == AV_PIX_FMT_VAAPI || frame->format == AV_PIX_FMT_DRM_PRIME);
}

GpuSurface::Format GpuSurface::formatOf(const AVHWFramesContext& frames)
{
    switch (frames.sw_format) {
    case AV_PIX_FMT_NV12:
        return Format::EightBit;
    // Both store each sample in 16 bits, so one texture format serves them.
    case AV_PIX_FMT_P010:
    case AV_PIX_FMT_P016:
        return Format::SixteenBit;
    default:
        return Format::Unsupported;
    }
}

GpuResult GpuSurface::map(const AVFrame* frame)
{
    m_mapped.reset(av_frame_alloc());
    if (!m_mapped)
        return GpuResult::SurfaceUnreadable;
    // The frame must carry hw_frames_ctx. Setting the format asks av_hwframe_map() for the
    // software layout that formatOf() looks at.
    m_mapped->format = reinterpret_cast<const AVHWFramesContext*>(frame->hw_frames_ctx->data)->sw_format;
    return av_hwframe_map(m_mapped.get(), frame, AV_HWFRAME_MAP_READ) < 0 ? GpuResult::SurfaceUnreadable
                                                                          : GpuResult::Ok;
}

} // namespace platform
