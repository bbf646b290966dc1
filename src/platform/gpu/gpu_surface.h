#pragma once

#include "platform/gpu/gpu_result.h"

#include <QSize>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
}

#include <array>
#include <memory>

namespace platform {

/// The hardware video decoders of this system, best first.
inline constexpr std::array kHardwareDecoders{AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_VDPAU};

/// The two planes of a hardware frame, mapped for reading while this object lives.
class GpuSurface {
public:
    /// A luma plane, and a plane of interleaved chroma at half the size.
    enum class Format { Unsupported, EightBit, SixteenBit };

    struct Plane {
        const uint8_t* data;
        int stride;
    };

    /// True for the hardware frames that can be mapped. Others have to be read back to system memory.
    static bool canDraw(const AVFrame* frame);
    static Format formatOf(const AVHWFramesContext& frames);

    GpuResult map(const AVFrame* frame);

    /// These need a successful `map`.
    QSize size() const { return {m_mapped->width, m_mapped->height}; }
    Plane plane(int index) const { return {m_mapped->data[index], m_mapped->linesize[index]}; }

private:
    struct Unmap {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };

    std::unique_ptr<AVFrame, Unmap> m_mapped;
};

} // namespace platform
