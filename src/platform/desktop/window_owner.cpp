#include "platform/desktop/window_owner.h"

#include "platform/desktop/x11.h"

#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

QWindow* nativeWindow(QWidget* widget)
{
    widget->winId();
    return widget->windowHandle();
}

/// Qt writes the owner to X11 only when it maps a window; a window on the screen is told here.
void tellWindowSystemOfOwner(const QWindow* window, const QWindow* owner)
{
    xcb_connection_t* const x11 = x11::connection();
    if (!x11)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (owner) {
        const auto ownerId = static_cast<xcb_window_t>(owner->winId());
        xcb_change_property(x11, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &ownerId);
    } else {
        xcb_delete_property(x11, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(x11);
}

} // namespace

void setWindowOwner(QWidget* window, QWidget* owner)
{
    // Qt tells X11 of the owner only for tool windows and their like, and only when it shows them.
    QWindow* const ownerHandle = owner ? nativeWindow(owner) : nullptr;
    QWindow* const handle = nativeWindow(window);
    const Qt::WindowType type = owner ? Qt::Tool : Qt::Window;
    if (handle->type() == type) {
        // Only the owner is new, as when Qt has just made the window anew and forgotten it. The window
        // stays up: hidden and shown again just after it was mapped, a window manager can leave it unmapped.
        if (handle->transientParent() != ownerHandle) {
            handle->setTransientParent(ownerHandle);
            if (window->isVisible())
                tellWindowSystemOfOwner(handle, ownerHandle);
        }
        return;
    }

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
