#include "platform/desktop/foreground.h"

#include "platform/desktop/x11.h"

#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

/// Read by the X11 backend at each show: it then gives the window a user time of 0, which asks the window
/// manager not to focus it.
constexpr char kShowWithoutActivating[] = "_q_showWithoutActivating";

/// A request "from a pager" counts as the user's own wish, and is exempt from focus-stealing prevention.
constexpr uint32_t kSourceIsPager = 2;

void requestActivation(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t request = x11::atom(connection, "_NET_ACTIVE_WINDOW");
    const auto geometry
        = x11::owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (request == XCB_ATOM_NONE || !geometry)
        return;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    message.data.data32[0] = kSourceIsPager;
    xcb_send_event(connection, false, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void setShowWithoutActivating(QWidget* window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    if (QWindow* native = window->windowHandle())
        native->setProperty(kShowWithoutActivating, on);
}

} // namespace

void bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
    if (xcb_connection_t* connection = x11::connection())
        requestActivation(connection, static_cast<xcb_window_t>(window->winId()));
}

void showWithoutActivating(QWidget* window)
{
    const bool wanted = window->testAttribute(Qt::WA_ShowWithoutActivating);
    setShowWithoutActivating(window, true);
    window->show();
    setShowWithoutActivating(window, wanted);
}

} // namespace platform
