#include "media/gpu_renderer.h"

#include "media/gpu_geometry.h"
#include "media/gpu_log.h"
#include "media/swap_chain_host.h"
#include "media/video_geometry.h"

using platform::GpuResult;
using platform::GpuSurface;

const AVHWFramesContext* GpuRenderer::drawableFrames(const AVFrame* frame)
{
    if (!GpuSurface::canDraw(frame) || !frame->hw_frames_ctx)
        return nullptr;

    const auto* frames = reinterpret_cast<const AVHWFramesContext*>(frame->hw_frames_ctx->data);
    if (!frames || !frames->device_ref) {
        logD3D11Failure("missing AVHWFramesContext");
        return nullptr;
    }
    if (GpuSurface::formatOf(*frames) == GpuSurface::Format::Unsupported) {
        logD3D11Failure("unsupported D3D11 texture format");
        return nullptr;
    }
    return frames;
}

GpuRenderer::GpuRenderer(const AVHWFramesContext& frames, SwapChainHost& host)
    : m_decoderDevice(av_buffer_ref(frames.device_ref))
    , m_host(host)
{
}

GpuRenderer::~GpuRenderer()
{
    m_host.releaseSwapChain();
}

bool GpuRenderer::isForDeviceOf(const AVHWFramesContext& frames) const
{
    return m_decoderDevice && m_decoderDevice->data == frames.device_ref->data;
}

bool GpuRenderer::render(const AVFrame* frame, GpuSurface::Format format, int angle)
{
    if (!gpuSucceeded(m_device.open(), "QueryInterface IDXGIDevice"))
        return false;

    platform::SwapChain* swapChain = m_host.acquire(m_device);
    GpuSurface surface;
    if (!swapChain || !preparePipeline(angle) || !gpuSucceeded(surface.map(frame), "CopySubresourceRegion")
        || !prepareTextures(surface.size(), format)
        || !gpuSucceeded(m_device.upload(surface), "CopySubresourceRegion")) {
        return false;
    }

    const QRect visible = visibleRect(frame, surface.size());
    const QRect viewport = fitViewport(rotatedSize(visible.size(), angle), swapChain->bufferSize());
    GpuResult result = m_device.draw(*swapChain, viewport, videoConstants(frame, visible, surface.size()));
    if (result == GpuResult::Ok)
        result = m_device.present(*swapChain);
    if (result != GpuResult::Ok)
        m_host.releaseSwapChain();
    return gpuSucceeded(result, "IDXGISwapChain::Present");
}

void GpuRenderer::presentBlack()
{
    platform::SwapChain* swapChain = m_host.swapChain();
    if (swapChain && m_device.clear(*swapChain) == GpuResult::Ok)
        m_device.present(*swapChain);
}

bool GpuRenderer::preparePipeline(int angle)
{
    m_hasProgram = m_hasProgram || gpuSucceeded(m_device.createProgram(), "D3DCompile shader");
    if (!m_hasProgram)
        return false;

    if (m_quadAngle != angle) {
        m_quadAngle.reset();
        if (gpuSucceeded(m_device.setQuad(buildQuadVertices(angle)), "CreateBuffer vertexBuffer"))
            m_quadAngle = angle;
    }
    return m_quadAngle.has_value();
}

bool GpuRenderer::prepareTextures(QSize size, GpuSurface::Format format)
{
    if (m_textureKey != std::pair(size, format)) {
        m_textureKey.reset();
        if (gpuSucceeded(m_device.createTextures(size, format), "CreateTexture2D sampleTexture"))
            m_textureKey = {size, format};
    }
    return m_textureKey.has_value();
}
