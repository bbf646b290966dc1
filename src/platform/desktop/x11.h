#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

/// What the files of this folder share to talk to the X server.
namespace platform::x11 {

/// The application's connection; null on any other window system.
xcb_connection_t* connection();

/// XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name);

template <typename Reply>
auto owned(Reply* reply)
{
    return std::unique_ptr<Reply, decltype(&std::free)>(reply, &std::free);
}

} // namespace platform::x11
