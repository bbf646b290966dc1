#include "platform/desktop/foreground.h"

#include "platform/desktop/x11.h"

#include <QWidget>

namespace platform {
namespace {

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

} // namespace

void bringToFront(QWidget* window)
{
    window->raise();
    window->activateWindow();
    if (xcb_connection_t* connection = x11::connection())
        requestActivation(connection, static_cast<xcb_window_t>(window->winId()));
}

} // namespace platform
