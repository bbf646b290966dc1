#include "platform/desktop/device_pixels.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace platform {
namespace {

QRect inDevicePixels(const QScreen& screen)
{
    const QRect area = screen.geometry();
    return {area.topLeft(), area.size() * screen.devicePixelRatio()};
}

QRect inQtCoordinates(const QScreen& screen)
{
    return screen.geometry();
}

/// How the part of the desktop that a screen shows maps: its corner stays, and the rest scales by its ratio.
struct ScreenScale {
    QPoint origin;
    qreal ratio = 1;
};

/// That of the screen whose area, as `areaOf` gives it, holds the point, or else of the nearest.
ScreenScale scaleAt(QPoint point, QRect (*areaOf)(const QScreen&))
{
    const QScreen* nearest = nullptr;
    int nearestDistance = std::numeric_limits<int>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = areaOf(*screen);
        const QPoint closest(std::clamp(point.x(), area.left(), area.right()),
                             std::clamp(point.y(), area.top(), area.bottom()));
        if (const int distance = (point - closest).manhattanLength(); distance < nearestDistance) {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return {};
    return {nearest->geometry().topLeft(), nearest->devicePixelRatio()};
}

} // namespace

QPoint toDevicePixels(QPoint point)
{
    const auto [origin, ratio] = scaleAt(point, inQtCoordinates);
    return origin + (point - origin) * ratio;
}

QPoint fromDevicePixels(QPoint point)
{
    const auto [origin, ratio] = scaleAt(point, inDevicePixels);
    return origin + (point - origin) / ratio;
}

QRect toDevicePixels(const QRect& area)
{
    const auto [origin, ratio] = scaleAt(area.center(), inQtCoordinates);
    return {origin + (area.topLeft() - origin) * ratio, area.size() * ratio};
}

QRect fromDevicePixels(const QRect& area)
{
    const auto [origin, ratio] = scaleAt(area.center(), inDevicePixels);
    return {origin + (area.topLeft() - origin) / ratio, area.size() / ratio};
}

} // namespace platform
