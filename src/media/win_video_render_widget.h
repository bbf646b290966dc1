#pragma once

#include "media/frame_converter.h"
#include "media/swap_chain_host.h"
#include "media/video_render_widget.h"

class GpuRenderer;

/// Shows hardware frames through a swap chain on its own native window, and all others by painting them.
///
/// Painting also stands in whenever the GPU path fails, and while the widget is moved or resized, which a
/// swap chain cannot follow smoothly. "D3D11" in names and log lines means the GPU path on every system;
/// platform/gpu provides it here with OpenGL.
class WinVideoRenderWidget : public VideoRenderWidget {
    Q_OBJECT

public:
    explicit WinVideoRenderWidget(QWidget* parent = nullptr);
    ~WinVideoRenderWidget() override;

    QString renderPathName() const override;
    QImage currentImage() const override { return m_cpuFrame.image(); }
    void displayDecodedFrame(AVFrame* frame) override;
    void clearFrame() override;
    void update() override;
    QPaintEngine* paintEngine() const override;

    /// A suspension ends by itself half a second after the last call, once the left mouse button is up.
    void setNativeRenderSuspended(bool suspend);
    void resetSwapChain();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void displayD3D11Frame(FramePtr frame);
    bool renderD3D11Frame(const AVFrame* frame);
    bool redrawLastFrame();
    bool canPresent() const;
    bool hasTranslucentAncestor() const;
    bool showFrameViaCpu(const AVFrame* frame);
    void fallBackToCpu();
    void suspend();
    void resume();
    void placeNativeWindow();
    void releaseRenderResources();
    void logRenderMode(RenderMode mode);

    FrameConverter m_cpuFrame;
    FramePtr m_cpuShownFrame; // what m_cpuFrame holds, where it can be compared with the next frame
    FramePtr m_lastD3D11Frame;
    bool m_cpuImageBehind = false; // m_lastD3D11Frame is newer than the CPU image

    SwapChainHost m_swapChainHost;
    std::unique_ptr<GpuRenderer> m_gpu;
    QTimer m_resumeTimer;
    bool m_d3dPresented = false;
    bool m_nativeRenderSuspended = false;

    RenderMode m_renderMode = RenderMode::Unknown;
    bool m_gpuFallbackLogged = false;
    bool m_cpuFallbackFailureLogged = false;
};
