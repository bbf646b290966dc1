#include "platform/desktop/foreground.h"

#include "platform/desktop/device_pixels.h"
#include "platform/desktop/x11.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <optional>

namespace platform {
namespace {

/// Read by the X11 backend at each show: it then gives the window a user time of 0, which asks the window
/// manager not to focus it.
constexpr char kShowWithoutActivating[] = "_q_showWithoutActivating";

/// A request "from a pager" counts as the user's own wish, and is exempt from focus-stealing prevention.
constexpr uint32_t kSourceIsPager = 2;

constexpr uint32_t kAddState = 1; ///< of a change to _NET_WM_STATE

/// Asks the window manager, which watches the root window for such requests.
void sendToWindowManager(xcb_connection_t* connection, xcb_window_t window, std::string_view request,
                         std::array<uint32_t, 2> data)
{
    const xcb_atom_t type = x11::atom(connection, request);
    const auto geometry
        = x11::owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (type == XCB_ATOM_NONE || !geometry)
        return;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = data[0];
    message.data.data32[1] = data[1];
    xcb_send_event(connection, false, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

/// Deeper than any window tree that a window manager builds round a client.
constexpr int kMaxWindowDepth = 16;

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<xcb_window_t> windowProperty(xcb_connection_t* connection, xcb_window_t window,
                                           std::string_view name)
{
    const xcb_atom_t property = x11::atom(connection, name);
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = x11::owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

/// The innermost window under the pointer, which has the keyboard while the focus follows the pointer.
xcb_window_t windowUnderPointer(xcb_connection_t* connection, xcb_window_t root)
{
    xcb_window_t window = root;
    for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
        const auto pointer
            = x11::owned(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
        if (!pointer || !pointer->same_screen || pointer->child == XCB_WINDOW_NONE)
            break;
        window = pointer->child;
    }
    return window;
}

/// A window manager runs while the window that the root names for it exists and names itself: what a window
/// manager leaves on the root outlives it, and the id of its window may by now be another program's.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    const std::optional<xcb_window_t> check = windowProperty(connection, root, "_NET_SUPPORTING_WM_CHECK");
    return check && windowProperty(connection, *check, "_NET_SUPPORTING_WM_CHECK") == check;
}

/// The window that the window manager calls active, or else the one with the input focus.
xcb_window_t keyboardWindow(xcb_connection_t* connection, xcb_window_t root)
{
    // A window manager that runs keeps the active window up to date, and deletes it when none is.
    if (windowManagerRuns(connection, root))
        return windowProperty(connection, root, "_NET_ACTIVE_WINDOW").value_or(XCB_WINDOW_NONE);
    const auto focus
        = x11::owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus)
        return XCB_WINDOW_NONE;
    // Without a window manager the keyboard follows the pointer until a program takes it.
    return focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ? windowUnderPointer(connection, root) : focus->focus;
}

bool isOwnWindow(xcb_window_t window)
{
    const QWindowList own = QApplication::allWindows();
    return std::ranges::any_of(
        own, [window](const QWindow* each) { return each->handle() && each->winId() == window; });
}

/// The input focus can lie on a native child of one of this program's windows.
bool isInOwnWindow(xcb_connection_t* connection, xcb_window_t window)
{
    for (int depth = 0; depth < kMaxWindowDepth && window != XCB_WINDOW_NONE; ++depth) {
        if (isOwnWindow(window))
            return true;
        const auto tree
            = x11::owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == tree->root)
            return false;
        window = tree->parent;
    }
    return false;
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
        sendToWindowManager(connection, static_cast<xcb_window_t>(window->winId()), "_NET_ACTIVE_WINDOW",
                            {kSourceIsPager, XCB_CURRENT_TIME});
}

void showWithoutActivating(QWidget* window)
{
    const bool wanted = window->testAttribute(Qt::WA_ShowWithoutActivating);
    setShowWithoutActivating(window, true);
    window->show();
    setShowWithoutActivating(window, wanted);
}

void askForAttention(QWidget* window)
{
    // Asked directly: Qt's alert leaves no mark on a window that has only just been shown.
    if (xcb_connection_t* connection = x11::connection()) {
        const xcb_atom_t attention = x11::atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
        if (attention != XCB_ATOM_NONE)
            sendToWindowManager(connection, static_cast<xcb_window_t>(window->winId()), "_NET_WM_STATE",
                                {kAddState, attention});
    } else {
        QApplication::alert(window);
    }
}

QPoint learnWindowPosition(QWidget* window)
{
    xcb_connection_t* connection = x11::connection();
    const xcb_window_t root = connection ? rootWindow(connection) : xcb_window_t{XCB_WINDOW_NONE};
    QWindow* native = window->windowHandle();
    if (root == XCB_WINDOW_NONE || !window->isWindow() || !native)
        return {};
    const auto origin = x11::owned(xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window->winId()), root, 0, 0),
        nullptr));
    if (!origin)
        return {};
    const QPoint actual = fromDevicePixels({origin->dst_x, origin->dst_y});
    const QPoint error = actual - native->position();
    // The widget may know the place while its native window does not, and popups follow the native window.
    if (!error.isNull())
        native->setPosition(actual); // where it is already, so that only Qt learns something
    return error;
}

bool anotherProgramHasTheKeyboard()
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return false;
    const xcb_window_t root = rootWindow(connection);
    if (root == XCB_WINDOW_NONE)
        return false;
    const xcb_window_t window = keyboardWindow(connection, root);
    return window != XCB_WINDOW_NONE && window != root && !isInOwnWindow(connection, window);
}

} // namespace platform
