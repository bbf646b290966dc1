// A device window under a Wayland compositor's X11 window manager, which frames and places windows as it
// likes and tells neither Qt nor the window where.

#include "support/run.h"
#include "support/wait.h"
#include "ui/device_window/window_fixture.h"

#include <QDebug>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>

namespace {

/// The window's area as the X server has it, in device pixels; empty when it cannot say.
QRect areaOnServer(const QWidget& window)
{
    const QString info = run("xwininfo", {"-id", QString::number(window.winId())}).output;
    const auto match
        = QRegularExpression(R"(Absolute upper-left X: +(-?\d+)\s+Absolute upper-left Y: +(-?\d+))"
                             R"([\s\S]*Width: +(\d+)\s+Height: +(\d+))")
              .match(info);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4).toInt()};
}

/// The window's picture, read from the window itself: on a rootless X server, as Xwayland is, the root
/// window holds no picture, so a grab of the screen's part is black.
QImage ownPicture(const QWidget& window)
{
    return QImage::fromData(run("import", {"-window", QString::number(window.winId()), "png:-"}).output);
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
    const QRect screen = window->screen()->geometry();
    QRect area;
    EXPECT_TRUE(waitUntil([&] {
        area = areaOnServer(*window);
        return window->isVisible() && !area.isEmpty() && screen.contains(area);
    })) << qPrintable(QDebug::toString(area))
        << " on " << qPrintable(QDebug::toString(screen));
    EXPECT_GT(area.height(), screen.height() * 3 / 4) << "it gives up no more room than the frame takes";
    QImage picture;
    EXPECT_TRUE(waitUntil([&] {
        picture = ownPicture(*window);
        return picture.size() == area.size() && !isOneColour(picture);
    })) << "the page shows: "
        << qPrintable(QDebug::toString(picture.size()));
}

} // namespace
