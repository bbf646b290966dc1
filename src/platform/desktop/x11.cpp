/*
 * Gives access to the X11 connection that Qt itself uses, and looks up atoms with a blocking round
 * trip.
 */
#include "platform/desktop/x11.h"

#include <QGuiApplication>

namespace platform::x11 {

xcb_connection_t* connection()
{
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    // With `false` the server creates an atom that does not exist yet.
    const auto request = xcb_intern_atom(connection, false, static_cast<uint16_t>(name.size()), name.data());
    const auto reply = owned(xcb_intern_atom_reply(connection, request, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace platform::x11
