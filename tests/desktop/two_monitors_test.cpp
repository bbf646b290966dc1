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
#include <QTimer>
#include <QWindow>

namespace {

/// The scale that the test runs at, as it was asked of Qt.
qreal scale()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                                        : 1;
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
    QPoint inQt() const { return monitorOnServer(monitor).topLeft() + offset / scale(); }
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
        const QRect area(place.inQt(), window.size());
        const QRect areaOnServer(place.onServer(), window.size() * scale());
        EXPECT_EQ(platform::toDevicePixels(area), areaOnServer);
        EXPECT_EQ(platform::fromDevicePixels(areaOnServer), area);
    }
}

TEST(TwoMonitors, LearnsWhereTheWindowManagerHasPutAWindow)
{
    SmallWindow window;
    ASSERT_TRUE(showAndActivate(window));
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(testing::PrintToString(place));
        xdotool({"windowmove", QString::number(window.winId()), QString::number(place.onServer().x()),
                 QString::number(place.onServer().y())});
        ASSERT_TRUE(waitUntil([&] { return originOnServer(window) == place.onServer(); }));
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

TEST_F(DeviceWindowOnTwoMonitors, KeepsItsSizeAtEachShowOnEither)
{
    window->showVideoPage();
    const QSize size = window->size(); // which fits either monitor, at the top
    for (const QString monitor : {"left", "right"}) {
        SCOPED_TRACE(qPrintable(monitor));
        window->move(Place{monitor, {40, 0}}.inQt());
        for (int show = 0; show < 3; ++show) {
            SCOPED_TRACE(show);
            window->showWindow();
            ASSERT_NO_FATAL_FAILURE(settle(*window));
            EXPECT_EQ(window->size(), size);
            EXPECT_TRUE(monitorOnServer(monitor).contains(originOnServer(*window)))
                << testing::PrintToString(originOnServer(*window));
            window->hide();
        }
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
        EXPECT_LT(offset.manhattanLength(), dialog.list->height() * 3 * scale())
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
        EXPECT_LE((originOnServer(*menu) - pointer).manhattanLength(), 2 * scale())
            << testing::PrintToString(originOnServer(*menu));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); }));
        EXPECT_EQ(originOnServer(dialog), where) << "the dialog stays where it is";
    }
}

} // namespace
