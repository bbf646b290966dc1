#include "platform/desktop/foreground.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform {
namespace {

/// A request "from a pager" counts as the user's own wish, and is exempt from focus-stealing prevention.
constexpr uint32_t kSourceIsPager = 2;

template <typename Reply>
auto owned(Reply* reply)
{
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, &std::free);
}

void requestActivation(xcb_connection_t* connection, xcb_window_t window)
{
    constexpr std::string_view kRequest = "_NET_ACTIVE_WINDOW";
    const auto atomCookie = xcb_intern_atom(connection, false, kRequest.size(), kRequest.data());
    const auto atom = owned(xcb_intern_atom_reply(connection, atomCookie, nullptr));
    const auto geometry
        = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!atom || !geometry)
        return;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom->atom;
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
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        requestActivation(x11->connection(), static_cast<xcb_window_t>(window->winId()));
}

} // namespace platform
