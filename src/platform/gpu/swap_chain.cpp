/*
 * Lays a child window that ignores input over its parent and sizes it to the picture. create()
 * makes the native window, and the event filter turns its exposure into a signal. The parent may
 * delete the child first, so the window is held by a QPointer and window() checks it before use.
 */
#include "platform/gpu/swap_chain.h"

#include "platform/gpu/gpu_device.h"

#include <QWindow>
#include <QtMath>

namespace platform {

SwapChain::~SwapChain()
{
    // The filter comes off first, so that deleting the window sends no events here.
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window;
}

GpuResult SwapChain::create(const GpuDevice& device, QWindow* parent, QSize pixels)
{
    if (!parent)
        return GpuResult::NoWindow;

    m_window = new QWindow(parent);
    m_window->setSurfaceType(QSurface::OpenGLSurface);
    m_window->setFormat(device.format());
    m_window->setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    m_window->setGeometry(QRect(QPoint(), parent->size()));
    m_window->installEventFilter(this);
    m_window->create();
    return resizeBuffers(pixels);
}

GpuResult SwapChain::resizeBuffers(QSize pixels)
{
    if (!window())
        return GpuResult::NoWindow;

    // The buffers follow the window, whose size is set in logical units.
    const QSizeF logical = QSizeF(pixels) / m_window->devicePixelRatio();
    // Rounded up so that no pixel is cut off: 1001 pixels at a ratio of 1.5 are 667.3 units, set
    // as 668.
    m_window->resize(qCeil(logical.width()), qCeil(logical.height()));
    m_bufferSize = pixels;
    return GpuResult::Ok;
}

void SwapChain::hide()
{
    if (window())
        m_window->hide();
}

QWindow* SwapChain::window() const
{
    return m_window && m_window->handle() ? m_window.data() : nullptr;
}

bool SwapChain::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_window->isExposed())
        emit exposed();
    return false;
}

} // namespace platform
