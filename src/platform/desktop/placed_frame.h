#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace platform {

/// A top-level window as the X server shows it, in Qt's coordinates.
struct PlacedFrame {
    QRect frame;  ///< the window with the frame that the window manager put around it
    QRect window; ///< the window's own area
};

/// Where a mapped top-level window lies, asked of the X server. Qt can miss it under a window manager that
/// neither reports its frame nor tells the window where it put it, as Xwayland's does. Empty off X11 and
/// while the window is not on the screen.
std::optional<PlacedFrame> placedFrame(const QWidget& window);

} // namespace platform
