// Two monitors side by side on one X screen. Where Qt scales the windows, it keeps each monitor's corner
// where the X server has it, so the right monitor lies apart from the left one in Qt's coordinates.

#include "platform/desktop/device_pixels.h"
#include "platform/desktop/foreground.h"
#include "support/desktop.h"
#include "support/printers.h"
#include "support/run.h"
#include "support/wait.h"
#include "ui/common/list_dialog.h"
#include "ui/device_window/window_fixture.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

/// The scale of a monitor, as it was asked of Qt for all monitors or for each by name.
qreal scale(const QString& monitor)
{
    const qreal all = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                          ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                          : 1;
    for (const QString& each : qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(';')) {
        if (each.startsWith(monitor + '='))
            return all * each.section('=', 1).toDouble();
    }
    return all;
}

/// A monitor as the X server has it, in device pixels.
QRect monitorOnServer(const QString& name)
{
    const QString monitors = run("xrandr", {"--listmonitors"}).output;
    const auto match
        = QRegularExpression(" " + name + R"( (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))").match(monitors);
    if (!match.hasMatch())
        return {};
    return {match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
            match.captured(2).toInt()};
}

/// A point on a monitor, in device pixels from its corner.
struct Place {
    QString monitor;
    QPoint offset;

    QPoint onServer() const { return monitorOnServer(monitor).topLeft() + offset; }
    /// Qt scales the distance from the monitor's corner only.
    QPoint inQt() const { return monitorOnServer(monitor).topLeft() + offset / scale(monitor); }
};

void PrintTo(const Place& place, std::ostream* out)
{
    *out << qPrintable(place.monitor) << " +" << place.offset.x() << "+" << place.offset.y();
}

const Place kPlaces[] = {
    {"left", {0, 0}},  {"left", {300, 200}},  {"left", {1400, 900}},
    {"right", {0, 0}}, {"right", {300, 200}}, {"right", {1400, 900}},
};

/// Where the X server has the window.
QPoint originOnServer(const QWidget& window)
{
    return screenPosition(&window, {});
}

/// Moves the window as a window manager would, without a word to Qt.
testing::AssertionResult moveOnServer(const QWidget& window, QPoint origin)
{
    xdotool({"windowmove", QString::number(window.winId()), QString::number(origin.x()),
             QString::number(origin.y())});
    if (!waitUntil([&] { return originOnServer(window) == origin; }))
        return testing::AssertionFailure()
               << "the window stays at " << testing::PrintToString(originOnServer(window));
    return testing::AssertionSuccess();
}

class SmallWindow : public QWidget {
public:
    SmallWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        resize(100, 80);
    }
};

TEST(TwoMonitors, QtAndTheServerMapPointsAlikeOnEither)
{
    SmallWindow window;
    ASSERT_TRUE(showAndActivate(window));
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(testing::PrintToString(place));
        window.move(place.inQt());
        EXPECT_TRUE(waitUntil([&] { return originOnServer(window) == place.onServer(); }))
            << testing::PrintToString(originOnServer(window));
        EXPECT_EQ(platform::toDevicePixels(place.inQt()), place.onServer());
        EXPECT_EQ(platform::fromDevicePixels(place.onServer()), place.inQt());
    }
}

// Qt counts a window on the monitor that holds its centre, and maps all of it through that one: a window
// across the line between two monitors may have its corner in the gap between them in Qt's coordinates, or
// on the other monitor where the scales differ.
TEST(TwoMonitors, QtAndTheServerMapWindowsAlikeAlsoAcrossBoth)
{
    const Place corners[] = {{"left", {300, 200}},
                             {"right", {300, 200}},
                             {"left", {1800, 300}},
                             {"left", {1880, 300}},
                             {"left", {1910, 300}}};
    SmallWindow window;
    ASSERT_TRUE(showAndActivate(window));
    for (const Place& corner : corners) {
        SCOPED_TRACE(testing::PrintToString(corner));
        ASSERT_TRUE(moveOnServer(window, corner.onServer()));
        const QRect onServer = areaOnServer(window);
        EXPECT_TRUE(waitUntil([&] { return platform::fromDevicePixels(onServer) == window.geometry(); }))
            << testing::PrintToString(platform::fromDevicePixels(onServer)) << " in Qt "
            << testing::PrintToString(window.geometry());
        EXPECT_EQ(platform::toDevicePixels(window.geometry()), onServer);
    }
}

TEST(TwoMonitors, LearnsWhereTheWindowManagerHasPutAWindow)
{
    SmallWindow window;
    ASSERT_TRUE(showAndActivate(window));
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(testing::PrintToString(place));
        ASSERT_TRUE(moveOnServer(window, place.onServer()));
        platform::learnWindowPosition(&window);
        EXPECT_EQ(window.windowHandle()->position(), place.inQt());
        EXPECT_TRUE(waitUntil([&] { return window.pos() == place.inQt(); }));
        EXPECT_EQ(originOnServer(window), place.onServer()) << "the window stays where it is";
    }
}

/// Notes that a window has painted itself.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget& window) { window.installEventFilter(this); }

    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted |= event->type() == QEvent::Paint;
        return false;
    }
};

/// Runs the event loop until what the window's first picture sets going has run.
void settle(QWidget& window)
{
    PaintSpy spy(window);
    ASSERT_TRUE(waitUntil([&] { return spy.painted && window.windowHandle()->isExposed(); }));
    bool done = false;
    QTimer::singleShot(0, &spy, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

using DeviceWindowOnTwoMonitors = WindowFixture;

TEST_F(DeviceWindowOnTwoMonitors, KeepsItsSizeAtEachShowOnEitherAndAcrossBoth)
{
    window->showVideoPage();
    const QSize size = window->size(); // which fits either monitor, at the top
    // One across the line between the monitors may be pulled onto the one that holds its centre.
    const struct {
        Place corner;
        bool across;
    } shows[] = {{{"left", {40, 0}}, false}, {{"right", {40, 0}}, false}, {{"left", {1700, 0}}, true}};
    for (const auto& [corner, across] : shows) {
        SCOPED_TRACE(testing::PrintToString(corner));
        window->move(corner.inQt());
        for (int show = 0; show < 3; ++show) {
            SCOPED_TRACE(show);
            window->showWindow();
            ASSERT_NO_FATAL_FAILURE(settle(*window));
            EXPECT_EQ(window->size(), size);
            const QRect room = across ? monitorOnServer("left") | monitorOnServer("right")
                                      : monitorOnServer(corner.monitor);
            EXPECT_TRUE(room.contains(originOnServer(*window)))
                << testing::PrintToString(originOnServer(*window));
            window->hide();
        }
    }
}

// A window in the corner of a monitor, whose popups would cross its edges if they opened only by their
// buttons: onto the other monitor, or off the screen.
TEST_F(DeviceWindowOnTwoMonitors, KeepsEachPopupWholeOnTheMonitorOfItsButton)
{
    window->showVideoPage();
    for (const QString monitor : {"left", "right"}) {
        SCOPED_TRACE(qPrintable(monitor));
        const QRect room = QGuiApplication::screenAt(Place{monitor, {10, 10}}.inQt())->availableGeometry();
        window->move(room.bottomRight() - QPoint(window->width(), window->height()) + QPoint(1, 1));
        window->showWindow();
        ASSERT_NO_FATAL_FAILURE(settle(*window));
        ASSERT_TRUE(monitorOnServer(monitor).contains(areaOnServer(*window)))
            << testing::PrintToString(areaOnServer(*window));
        for (const char* name : {"rotateButton", "fileButton", "mediamenuButton"}) {
            SCOPED_TRACE(name);
            const QWidget* button = child(name);
            clickOn(button);
            QWidget* popup = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                popup = QApplication::activePopupWidget();
                return popup && !areaOnServer(*popup).isEmpty();
            }));
            const QRect shown = areaOnServer(*popup);
            EXPECT_TRUE(monitorOnServer(monitor).contains(shown)) << testing::PrintToString(shown);
            // Still by its button: the gap between them is 10 px at most.
            const QRect buttonArea(screenPosition(button, {}), button->size() * scale(monitor));
            const int reach = qRound(12 * scale(monitor));
            EXPECT_TRUE(shown.adjusted(-reach, -reach, reach, reach).intersects(buttonArea))
                << testing::PrintToString(shown) << " by the button at "
                << testing::PrintToString(buttonArea);
            xdotool({"key", "Escape"});
            ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        }
        window->hide();
    }
}

TEST(FramelessDialogOnTwoMonitors, OpensItsPopupsInPlaceOnEither)
{
    for (const QString monitor : {"left", "right"}) {
        SCOPED_TRACE(qPrintable(monitor));
        ListDialog dialog;
        dialog.move(Place{monitor, {200, 100}}.inQt());
        ASSERT_TRUE(showAndActivate(dialog));
        const QPoint where = originOnServer(dialog);
        ASSERT_TRUE(monitorOnServer(monitor).contains(where)) << testing::PrintToString(where);

        clickOn(dialog.list);
        const QWidget* list = dialog.list->view()->window();
        ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->windowHandle()->isExposed(); }));
        const QPoint offset = originOnServer(*list) - screenPosition(dialog.list, {});
        EXPECT_LT(offset.manhattanLength(), dialog.list->height() * 3 * scale(monitor))
            << testing::PrintToString(offset);
        dialog.list->hidePopup();
        EXPECT_EQ(originOnServer(dialog), where) << "the dialog stays where it is";

        const QPoint pointer = screenPosition(dialog.field, {30, 10});
        clickAt(pointer, Qt::RightButton);
        const QWidget* menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = QApplication::activePopupWidget();
            return menu && menu->windowHandle()->isExposed();
        }));
        EXPECT_LE((originOnServer(*menu) - pointer).manhattanLength(), 2 * scale(monitor))
            << testing::PrintToString(originOnServer(*menu));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        EXPECT_EQ(originOnServer(dialog), where) << "the dialog stays where it is";
    }
}

// Qt's coordinates jump where the pointer crosses from one monitor to the other, while the window follows
// the pointer on the screen.
TEST(FramelessDialogOnTwoMonitors, FollowsADragAcrossTheLineAndBack)
{
    ListDialog dialog;
    dialog.move(Place{"left", {1400, 100}}.inQt());
    ASSERT_TRUE(showAndActivate(dialog));
    const QPoint grip(200, 250); // on the card, below the line to type into
    const QPoint start = screenPosition(&dialog, grip);
    xdotool({"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown", "1"});
    const auto release = qScopeGuard([] { xdotool({"mouseup", "1"}); });
    for (const int step : {200, 400, 600, 800, 400, 0}) {
        SCOPED_TRACE(step);
        const QPoint pointer = start + QPoint(step, 0);
        xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
        EXPECT_TRUE(waitUntil([&] { return screenPosition(&dialog, grip) == pointer; }))
            << testing::PrintToString(screenPosition(&dialog, grip)) << " for the pointer at "
            << testing::PrintToString(pointer);
    }
}

} // namespace
