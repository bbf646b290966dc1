#include "platform/desktop/hidden_windows.h"

#include "platform/desktop/x11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstring>

namespace platform {

namespace {

class HiddenWindowKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit HiddenWindowKeeper(xcb_connection_t* connection)
        : QObject(qGuiApp)
        , m_connection(connection)
    {
        qGuiApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            return false;
        const auto* mapped = static_cast<const xcb_map_notify_event_t*>(message);
        if (isHidden(mapped->window))
            withdraw(mapped->window);
        return false; // Qt keeps its own account of the window's state
    }

private:
    /// Whether the window is one of the program's own, and hidden; another program's, that Qt wraps, is
    /// mapped and unmapped by that program.
    static bool isHidden(xcb_window_t id)
    {
        for (const QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && window->winId() == id)
                return window->type() != Qt::ForeignWindow && !window->isVisible();
        return false;
    }

    /// Unmaps it, and tells the window manager that the window is withdrawn, as a client does on hiding it.
    void withdraw(xcb_window_t window)
    {
        xcb_unmap_window(m_connection, window);
        const xcb_window_t root = rootOf(window);
        if (root != XCB_WINDOW_NONE) {
            xcb_unmap_notify_event_t unmapped{};
            unmapped.response_type = XCB_UNMAP_NOTIFY;
            unmapped.event = root;
            unmapped.window = window;
            unmapped.from_configure = false;
            // xcb_send_event sends 32 bytes, which is the size of every core event.
            static_assert(sizeof(unmapped) <= 32);
            char padded[32] = {};
            std::memcpy(padded, &unmapped, sizeof(unmapped));
            xcb_send_event(m_connection, false, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, padded);
        }
        xcb_flush(m_connection);
    }

    xcb_window_t rootOf(xcb_window_t window) const
    {
        const auto geometry = x11::owned(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
    }

    xcb_connection_t* m_connection;
};

} // namespace

void keepHiddenWindowsHidden()
{
    static QPointer<HiddenWindowKeeper> keeper; // one for the application object
    if (xcb_connection_t* connection = x11::connection(); connection && !keeper)
        keeper = new HiddenWindowKeeper(connection);
}

} // namespace platform
