#pragma once

#include "media/ffmpeg.h"
#include "platform/gpu/gpu_device.h"

class SwapChainHost;

/// Draws the hardware frames of one decoder device into a swap chain. GUI thread.
/// What it needs on the GPU is built at the first frame, and again only when the frames or the angle change.
class GpuRenderer {
public:
    /// Null, with the reason logged, for a frame that the GPU path cannot draw.
    static const AVHWFramesContext* drawableFrames(const AVFrame* frame);

    GpuRenderer(const AVHWFramesContext& frames, SwapChainHost& host);
    ~GpuRenderer();

    bool isForDeviceOf(const AVHWFramesContext& frames) const;

    /// Failures are logged. After a failed presentation the next frame gets a new swap chain.
    bool render(const AVFrame* frame, platform::GpuSurface::Format format, int angle);
    void presentBlack();

private:
    bool preparePipeline(int angle);
    bool prepareTextures(QSize size, platform::GpuSurface::Format format);

    const BufferPtr m_decoderDevice;
    SwapChainHost& m_host;
    platform::GpuDevice m_device;
    bool m_hasProgram = false;
    std::optional<int> m_quadAngle;
    std::optional<std::pair<QSize, platform::GpuSurface::Format>> m_textureKey;
};
