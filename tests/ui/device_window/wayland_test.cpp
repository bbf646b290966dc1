// A device window under a Wayland compositor's X11 window manager, which frames and places windows as it
// likes and tells neither Qt nor the window where.

#include "support/desktop.h"
#include "support/run.h"
#include "support/wait.h"
#include "ui/device_window/window_fixture.h"

#include <QDebug>
#include <QRegularExpression>
#include <QScreen>

namespace {

/// The window's area as the X server has it, in device pixels, once the window manager has framed it;
/// empty before.
QRect framedAreaOnServer(const QWidget& window)
{
    const QString tree = run("xwininfo", {"-children", "-id", QString::number(window.winId())}).output;
    if (tree.contains(QRegularExpression("Parent window id: [^\\n]*the root window")))
        return {};
    return areaOnServer(window);
}

bool isOneColour(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != picture.pixel(0, 0))
                return false;
    return true;
}

using DeviceWindowUnderXwayland = WindowFixture;

TEST_F(DeviceWindowUnderXwayland, ShowsItsUnlockPageWhollyOnTheScreen)
{
    window->showAuthPage();
    window->move(0, 0);
    window->showWindow();
    const QRect logical = window->screen()->geometry();
    const qreal ratio = window->devicePixelRatio(); // the server's areas are in device pixels
    const QRect screen(logical.topLeft() * ratio, logical.size() * ratio);
    QRect area;
    EXPECT_TRUE(waitUntil([&] {
        area = framedAreaOnServer(*window);
        return window->isVisible() && !area.isEmpty() && screen.contains(area);
    })) << qPrintable(QDebug::toString(area))
        << " on " << qPrintable(QDebug::toString(screen));
    EXPECT_GT(area.height(), screen.height() * 3 / 4) << "it gives up no more room than the frame takes";
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        // The screen of a rootless X server holds no picture, so it is read from the window.
        area = framedAreaOnServer(*window);
        picture = grabWindowArea(QString::number(window->winId()), area);
        return !area.isEmpty() && picture.size() == area.size() && !isOneColour(picture);
    })) << "the page shows: "
        << qPrintable(QDebug::toString(picture.size()));
}

} // namespace
