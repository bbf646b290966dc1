/*
 * Decides before Qt starts whether the program can run on X11, and later tells whether translucent
 * windows can be drawn. The choice tests the display with a short connection of its own and then
 * pins Qt to xcb through the environment, which Qt reads when the application object is made. The
 * compositor test uses Qt's connection and so needs that object.
 */
#include "platform/desktop/window_system.h"

#include "platform/desktop/x11.h"
#include "platform/process.h"

#include <QByteArray>

#include <string>

namespace platform {

WindowSystemChoice chooseWindowSystem()
{
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool wantsWayland = asked.startsWith("wayland");
    // Another platform, such as offscreen, needs no display, so it counts as usable without a
    // test.
    if (!asked.isEmpty() && asked != "xcb" && !wantsWayland)
        return {};
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return {false, QStringLiteral("Tarnix needs an X11 display, and DISPLAY is not set. On a Wayland "
                                      "desktop it runs through Xwayland: install Xwayland, or let the "
                                      "desktop start it.")};
    }
    // Qt ends the program at once where it cannot reach the display, as if it had crashed.
    int screen = 0;
    // With a null name xcb takes the display from DISPLAY. It returns an object even on failure,
    // so the error is asked for separately, and xcb_disconnect() is due in both cases.
    xcb_connection_t* const probe = xcb_connect(nullptr, &screen);
    const bool reachable = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    if (!reachable) {
        return {false, QStringLiteral("Tarnix cannot reach the X11 display \"%1\" that DISPLAY names: no "
                                      "display server answers there.")
                           .arg(qEnvironmentVariable("DISPLAY"))};
    }
    // Also set when nothing was asked for, since Qt might otherwise pick Wayland by itself.
    setOwnEnvironmentVariable("QT_QPA_PLATFORM", "xcb");
    if (!wantsWayland)
        return {};
    return {true, QStringLiteral("QT_QPA_PLATFORM asks for %1, which does not let Tarnix place its windows; "
                                 "Tarnix runs on X11 through Xwayland instead")
                      .arg(asked)};
}

bool canShowTranslucentWindows()
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return true;

    // A compositor owns this selection for each screen that it draws.
    const int screenCount = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screenCount; ++screen) {
        // The screen's number is part of the name: screen 0 has _NET_WM_CM_S0.
        const xcb_atom_t selection = x11::atom(connection, "_NET_WM_CM_S" + std::to_string(screen));
        const auto reply = x11::owned(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr));
        // One composited screen is enough for true; a missing reply counts as no compositor.
        if (reply && reply->owner != XCB_WINDOW_NONE)
            return true;
    }
    return false;
}

} // namespace platform
