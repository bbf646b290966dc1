#include "media/win_video_render_widget.h"

#include "media/gpu_renderer.h"
#include "media/video_geometry.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <utility>

using platform::GpuSurface;

namespace {

using namespace std::chrono_literals;

constexpr auto kResumeDelay = 500ms;

} // namespace

WinVideoRenderWidget::WinVideoRenderWidget(QWidget* parent)
    : VideoRenderWidget(parent)
    , m_swapChainHost(this)
{
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setInterval(kResumeDelay);
    connect(&m_resumeTimer, &QTimer::timeout, this, &WinVideoRenderWidget::resume);
    connect(&m_swapChainHost, &SwapChainHost::redrawNeeded, this, &WinVideoRenderWidget::update);

    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A native window is sent the pointer's moves itself, and passes them up only if it tracks them.
    setMouseTracking(true);
}

WinVideoRenderWidget::~WinVideoRenderWidget() = default;

QString WinVideoRenderWidget::renderPathName() const
{
    return m_d3dPresented ? "GPU/D3D11" : kCpuPathName;
}

void WinVideoRenderWidget::displayDecodedFrame(AVFrame* frame)
{
    FramePtr owned(frame);
    if (!hasPicture(frame) || isRenderingPaused())
        return;

    updateFrameSize(frame);
    if (GpuSurface::canDraw(frame)) {
        displayD3D11Frame(std::move(owned));
    } else {
        m_lastD3D11Frame.reset();
        showFrameViaCpu(frame);
    }
}

void WinVideoRenderWidget::displayD3D11Frame(FramePtr frame)
{
    m_lastD3D11Frame = std::move(frame);
    m_cpuImageBehind = true;
    if (!redrawLastFrame())
        fallBackToCpu();
}

void WinVideoRenderWidget::clearFrame()
{
    m_lastD3D11Frame.reset();
    m_cpuFrame.clear();
    m_cpuShownFrame.reset();
    m_cpuImageBehind = false;
    update();
}

void WinVideoRenderWidget::update()
{
    if (!m_d3dPresented)
        QWidget::update();
    else if (!m_lastD3D11Frame)
        m_gpu->presentBlack();
    else if (!isRenderingPaused() && !redrawLastFrame())
        fallBackToCpu();
}

bool WinVideoRenderWidget::canPresent() const
{
    return !m_nativeRenderSuspended && !isRenderingPaused() && isVisible();
}

bool WinVideoRenderWidget::redrawLastFrame()
{
    if (!m_lastD3D11Frame || !canPresent())
        return false;

    if (!renderD3D11Frame(m_lastD3D11Frame.get())) {
        if (!std::exchange(m_gpuFallbackLogged, true)) {
            qWarning() << "VideoRenderWidget render fallback: GPU direct failed, switching to CPU render:"
                       << "D3D11 direct render returned false";
        }
        return false;
    }
    m_d3dPresented = true;
    m_gpuFallbackLogged = false;
    logRenderMode(RenderMode::GpuSwapChain);
    // Something to paint, should reading the frame back fail on the day the GPU path does.
    if (m_cpuFrame.image().isNull() && m_cpuFrame.convertFrameToImage(m_lastD3D11Frame.get())) {
        m_cpuShownFrame.reset();
        m_cpuImageBehind = false;
    }
    return true;
}

bool WinVideoRenderWidget::renderD3D11Frame(const AVFrame* frame)
{
    if (hasTranslucentAncestor()) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            qWarning()
                << "VideoRenderWidget D3D11 skipped: translucent ancestor detected, fallback to CPU render";
        releaseRenderResources();
        return false;
    }

    const AVHWFramesContext* frames = GpuRenderer::drawableFrames(frame);
    if (!frames)
        return false;
    if (!m_gpu || !m_gpu->isForDeviceOf(*frames)) {
        releaseRenderResources();
        m_gpu = std::make_unique<GpuRenderer>(*frames, m_swapChainHost);
    }
    return m_gpu->render(frame, GpuSurface::formatOf(*frames), rotationAngle());
}

bool WinVideoRenderWidget::hasTranslucentAncestor() const
{
    for (const QWidget* widget = this; widget; widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_TranslucentBackground))
            return true;
    }
    return false;
}

void WinVideoRenderWidget::fallBackToCpu()
{
    // Without a frame that is newer than the CPU image, that image is painted as it is.
    const AVFrame* frame = m_cpuImageBehind ? m_lastD3D11Frame.get() : nullptr;
    if (!showFrameViaCpu(frame) && frame && !std::exchange(m_cpuFallbackFailureLogged, true))
        qWarning() << "VideoRenderWidget CPU fallback failed: transfer D3D11 frame to CPU failed";
}

bool WinVideoRenderWidget::showFrameViaCpu(const AVFrame* frame)
{
    const bool wasPainting = !std::exchange(m_d3dPresented, false);
    if (platform::SwapChain* swapChain = m_swapChainHost.swapChain())
        swapChain->hide();

    const QSize shownSize = m_cpuFrame.image().size();
    if (!m_cpuFrame.convertFrameToImage(frame)) {
        QWidget::update();
        return false;
    }
    // A device's screen mostly stands still between pictures, and painting, the window system and the
    // compositor each take time by the pixel: only what changed is painted again. A picture of another size
    // is fitted into the view anew, and what the old one covered beside it has to go too.
    if (wasPainting && m_cpuShownFrame && m_cpuFrame.image().size() == shownSize) {
        const QRect changed = changedArea(m_cpuShownFrame.get(), frame);
        QWidget::update(viewAreaOfPicture(changed, rect(), m_cpuFrame.image().size(), rotationAngle()));
    } else {
        QWidget::update();
    }
    // A reference, which keeps the decoder from reusing the buffer. Frames in the GPU's memory are left to
    // it.
    m_cpuShownFrame.reset(frame && !isHardwareFrame(frame) ? av_frame_clone(frame) : nullptr);
    m_cpuImageBehind = false;
    logRenderMode(RenderMode::Cpu);
    return true;
}

void WinVideoRenderWidget::setNativeRenderSuspended(bool suspended)
{
    if (suspended)
        suspend();
    else
        resume();
}

void WinVideoRenderWidget::suspend()
{
    if (!std::exchange(m_nativeRenderSuspended, true)) {
        fallBackToCpu();
        m_swapChainHost.releaseSwapChain();
    }
    m_resumeTimer.start();
    if (m_cpuFrame.image().isNull())
        QWidget::update();
    else
        repaint();
}

void WinVideoRenderWidget::resume()
{
    if (!m_nativeRenderSuspended)
        return;
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        m_resumeTimer.start();
        return;
    }
    m_nativeRenderSuspended = false;
    placeNativeWindow();
    redrawLastFrame();
}

void WinVideoRenderWidget::resetSwapChain()
{
    suspend();
    placeNativeWindow();
}

void WinVideoRenderWidget::placeNativeWindow()
{
    if (const QWidget* parent = nativeParentWidget(); parent && !isWindow() && windowHandle() && isVisible())
        windowHandle()->setGeometry(QRect(mapTo(parent, QPoint()), size().expandedTo({1, 1})));
}

void WinVideoRenderWidget::releaseRenderResources()
{
    if (!m_gpu)
        return;
    m_gpu.reset();
    m_d3dPresented = false;
    m_renderMode = RenderMode::Unknown;
    m_gpuFallbackLogged = false;
    m_cpuFallbackFailureLogged = false;
}

void WinVideoRenderWidget::logRenderMode(RenderMode mode)
{
    if (std::exchange(m_renderMode, mode) != mode)
        qInfo() << "VideoRenderWidget render mode:" << renderModeName(mode);
}

bool WinVideoRenderWidget::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize)
        suspend();
    const bool handled = VideoRenderWidget::event(event);
    // A new scale factor has no event of its own: it comes with a change of screen, or shows in the next
    // frame.
    if (type == QEvent::WinIdChange || type == QEvent::ScreenChangeInternal)
        resetSwapChain();
    else if (type == QEvent::Show && !m_d3dPresented)
        redrawLastFrame();
    return handled;
}

QPaintEngine* WinVideoRenderWidget::paintEngine() const
{
    return m_d3dPresented ? nullptr : VideoRenderWidget::paintEngine();
}

void WinVideoRenderWidget::paintEvent(QPaintEvent* event)
{
    if (m_d3dPresented || isRenderingPaused()) {
        m_cpuShownFrame.reset(); // the next picture is painted whole, over what this left
        return;
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    drawFrameImage(&painter, rect(), m_cpuFrame.image(), rotationAngle());
}
