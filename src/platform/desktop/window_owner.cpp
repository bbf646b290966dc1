#include "platform/desktop/window_owner.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

QWindow* nativeWindow(QWidget* widget)
{
    widget->winId();
    return widget->windowHandle();
}

} // namespace

void setWindowOwner(QWidget* window, QWidget* owner)
{
    // Qt tells X11 of the owner only for tool windows and their like, and only when it shows them.
    QWindow* const ownerHandle = owner ? nativeWindow(owner) : nullptr;
    QWindow* const handle = nativeWindow(window);
    const Qt::WindowType type = owner ? Qt::Tool : Qt::Window;
    if (handle->transientParent() == ownerHandle && handle->type() == type)
        return;

    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    window->hide();
    // Not setWindowFlags(), which would make a new native window.
    window->overrideWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | type);
    handle->setFlags(window->windowFlags());
    handle->setTransientParent(ownerHandle);
    if (!wasVisible)
        return;

    const bool wasQuiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setGeometry(geometry);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, wasQuiet);
}

} // namespace platform
