/*
 * Creates, resizes and replaces the swap chain of one widget. Scheduling a resize stores a pending
 * size and starts the timer; the timer marks the size as due and asks for a redraw, and the
 * buffers change when `acquire` is next called. A failed resize drops the swap chain, and the same
 * `acquire` call then makes a new one.
 */
#include "media/swap_chain_host.h"

#include "media/gpu_log.h"

#include <QDebug>
#include <QtMath>

namespace {

using namespace std::chrono_literals;

constexpr auto kGrowthDelay = 120ms;
constexpr QSize kSmallestBuffer(1, 1);

} // namespace

SwapChainHost::SwapChainHost(QWidget* widget)
    : m_widget(widget)
{
    m_resizeTimer.setSingleShot(true);
    connect(&m_resizeTimer, &QTimer::timeout, this, &SwapChainHost::applyPendingResize);
}

platform::SwapChain* SwapChainHost::acquire(const platform::GpuDevice& device)
{
    // A swap chain stays bound to the window it was made for, so a new native window needs a new
    // one.
    if (m_swapChain && m_swapChainWindow != m_widget->winId()) {
        qInfo() << "VideoRenderWidget D3D11 recreate swap chain for HWND change:" << m_swapChainWindow << "->"
                << m_widget->winId();
        releaseSwapChain();
    }

    const QSize target = physicalPixelSize();
    // Catches a size change that was not scheduled. If the widget's logical size changed, the
    // resize is due at once and is done below in this call. If only the pixel ratio changed,
    // growth still waits for the timer.
    if (m_swapChain && !m_resizePending && m_swapChain->bufferSize() != target)
        scheduleSwapChainResize(target, m_widget->size() != m_sizedWidgetSize);
    if (m_swapChain && m_resizePending)
        resizeSwapChainBuffers(hasPendingSize() ? m_pendingSize : target);
    if (!m_swapChain)
        createSwapChain(device);
    return m_swapChain.get();
}

void SwapChainHost::createSwapChain(const platform::GpuDevice& device)
{
    const WId window = m_widget->winId();
    auto swapChain = std::make_unique<platform::SwapChain>();
    if (!gpuSucceeded(swapChain->create(device, m_widget->windowHandle(), physicalPixelSize()),
                      "IDXGIFactory::CreateSwapChain")) {
        return;
    }
    // Queued, because a redraw that fails destroys the window that is being exposed.
    connect(swapChain.get(), &platform::SwapChain::exposed, this, &SwapChainHost::redrawNeeded,
            Qt::QueuedConnection);
    m_swapChain = std::move(swapChain);
    m_swapChainWindow = window;
    m_sizedWidgetSize = m_widget->size();
    cancelResize();
}

void SwapChainHost::releaseSwapChain()
{
    cancelResize();
    m_swapChain.reset();
}

QSize SwapChainHost::physicalPixelSize() const
{
    // Rounds up, so that the buffer covers a partly used pixel: 101 x 50 at a ratio of 1.25 is
    // 126.25 x 62.5 and gives 127 x 63. An empty widget gives 1 x 1.
    const QSizeF pixels = QSizeF(m_widget->size()) * std::max(m_widget->devicePixelRatio(), 1.0);
    return QSize(qCeil(pixels.width()), qCeil(pixels.height())).expandedTo(kSmallestBuffer);
}

void SwapChainHost::scheduleSwapChainResize(QSize size, bool immediate)
{
    size = size.expandedTo(kSmallestBuffer);
    const QSize current = m_swapChain ? m_swapChain->bufferSize() : QSize();
    if (size == current) {
        cancelResize();
        return;
    }

    // One smaller side is enough: going from 800 x 600 to 900 x 500 counts as shrinking.
    const bool shrinking = size.width() < current.width() || size.height() < current.height();
    if (immediate || shrinking) {
        m_pendingSize = size;
        m_resizePending = true;
        m_resizeTimer.start(0);
    } else if (size != m_pendingSize || !(m_resizeTimer.isActive() || m_resizePending)) {
        m_pendingSize = size;
        m_resizePending = false;
        m_resizeTimer.start(kGrowthDelay);
    }
}

void SwapChainHost::applyPendingResize()
{
    if (!hasPendingSize())
        return;
    if (m_swapChain && m_swapChain->bufferSize() == m_pendingSize) {
        cancelResize();
        return;
    }
    m_resizePending = true;
    emit redrawNeeded();
}

void SwapChainHost::resizeSwapChainBuffers(QSize size)
{
    qInfo() << "VideoRenderWidget D3D11 resize swap chain buffers:" << m_swapChain->bufferSize() << "->"
            << size << "dpr" << m_widget->devicePixelRatio();
    if (!gpuSucceeded(m_swapChain->resizeBuffers(size), "IDXGISwapChain::ResizeBuffers")) {
        qWarning() << "VideoRenderWidget D3D11 recreate swap chain after ResizeBuffers failure";
        // Leaves the pointer null, which makes `acquire` go on to `createSwapChain`.
        releaseSwapChain();
        return;
    }
    m_sizedWidgetSize = m_widget->size();
    cancelResize();
}

void SwapChainHost::cancelResize()
{
    m_resizeTimer.stop();
    m_pendingSize = {};
    m_resizePending = false;
}
