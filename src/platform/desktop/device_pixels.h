#pragma once

#include <QRect>

namespace platform {

// The window system counts the desktop in device pixels. Qt, when it scales the windows, keeps each screen's
// top left corner where the window system has it and scales only what lies within the screen, so the screens
// of a desktop with two monitors lie apart in Qt's coordinates. A point maps through the screen that holds
// it, or the nearest screen where none does, and an area through the screen that holds its top left corner,
// as Qt maps a window's.

QPoint toDevicePixels(QPoint point);
QPoint fromDevicePixels(QPoint point);
QRect toDevicePixels(const QRect& area);
QRect fromDevicePixels(const QRect& area);

} // namespace platform
