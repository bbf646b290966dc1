#pragma once

#include <QRect>

namespace platform {

// The window system counts the desktop in device pixels. Qt, when it scales the windows, keeps each screen's
// top left corner where the window system has it and scales only what lies within the screen, so the screens
// of a desktop with two monitors lie apart in Qt's coordinates. A point maps through the screen that holds
// it, or the nearest screen where none does. An area maps wholly through the screen that holds its centre,
// as Qt maps a window through the screen that it counts the window on: for a window across the line between
// two monitors, its corner may then lie in the gap between them, or on the other monitor.

QPoint toDevicePixels(QPoint point);
QPoint fromDevicePixels(QPoint point);
QRect toDevicePixels(const QRect& area);
QRect fromDevicePixels(const QRect& area);

} // namespace platform
