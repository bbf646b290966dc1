/*
 * Asks the X server where a window and the frame around it lie. It climbs from the window's own id
 * through its parents to the ancestor directly under the root, measures both relative to the root,
 * and converts the two areas to Qt's coordinates. One query without a reply empties the whole
 * result, so a caller never gets half an answer.
 */
#include "platform/desktop/placed_frame.h"

#include "platform/desktop/device_pixels.h"
#include "platform/desktop/x11.h"

#include <QWidget>

namespace platform {

namespace {

std::optional<QRect> areaOnRoot(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    const auto geometry
        = x11::owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The geometry reply places a window relative to its parent, which may be the frame. So only
    // its size is used, and the corner comes from translating 0, 0 to the root.
    const auto origin = x11::owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return fromDevicePixels(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
}

} // namespace

std::optional<PlacedFrame> placedFrame(const QWidget& window)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection || !window.isVisible())
        return std::nullopt;
    const auto own = static_cast<xcb_window_t>(window.winId());
    // The frame is the window's ancestor that is a child of the root.
    xcb_window_t frame = own;
    xcb_window_t root = XCB_WINDOW_NONE;
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree
            = x11::owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = tree->parent;
    }
    const auto frameArea = areaOnRoot(connection, frame, root);
    const auto ownArea = areaOnRoot(connection, own, root);
    if (!frameArea || !ownArea)
        return std::nullopt;
    return PlacedFrame{*frameArea, *ownArea};
}

} // namespace platform
