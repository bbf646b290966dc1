/*
 * Drives the device window with pointer and key events sent by xdotool to the X server, and checks
 * both where the window ends up and what would reach the device. Each test starts from the
 * fixture's video page at a known rectangle, acts, then waits, since input and window manager
 * replies arrive some time after the command that caused them. What the device would be sent
 * gathers in touches and keys, which tests empty between steps so that a wait cannot be met by an
 * earlier gesture. Expected positions are absolute and rest on one another, so a changed start or
 * screen size shifts many of them.
 */
#include "media/video_render_player_widget.h"
#include "platform/desktop/device_pixels.h"
#include "support/desktop.h"
#include "ui/common/text_tool_tip.h"
#include "ui/device_window/auth_page.h"
#include "ui/device_window/media_menu_widget.h"
#include "ui/device_window/rotate_widget.h"
#include "ui/device_window/share_switch.h"
#include "ui/device_window/window_fixture.h"

#include <QDebug>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

using testing::ElementsAre;
using testing::MatchesRegex;

namespace {

// Several tests write out rectangles that follow from this one, such as 300,150 after a drag by
// 100,50, so changing it means working those out again.
constexpr QRect kStart(200, 100, 387, 532);
// In shares of the picture, not pixels: it absorbs the rounding of a share to a whole screen
// point, so on a side of 400 px it allows just under 4 px.
constexpr float kTolerance = 0.01f;

/// Real pointer and key events, under a window manager.
class WindowOnDesktop : public WindowFixture {
protected:
    // A failed assertion here ends the set-up and googletest then skips the test body, so tests
    // may rely on an active window lying at kStart.
    void SetUp() override
    {
        ASSERT_TRUE(run("xset", {"r", "off"}).succeeded()); // a starved process mistakes repeats for strokes
        window->showVideoPage();
        window->setGeometry(kStart);
        window->showWindow();
        ASSERT_TRUE(
            waitUntil([this] { return window->isActiveWindow() && player()->renderWidget()->isVisible(); }));
        window->setGeometry(kStart); // Qt can miss the place that a window is first given
        ASSERT_TRUE(settlesAt(kStart));
    }

    // The X server keeps a button down after the client that pressed it is gone. This runs even
    // when an assertion stops a test in mid-drag, so the next test does not start with the button
    // held.
    void TearDown() override { xdotool({"mouseup", "1"}); }

    VideoRenderPlayerWidget* player() const { return window->videoRenderPlayerWidget(); }

    /// Waits until Qt and the X server agree on the geometry.
    testing::AssertionResult settlesAt(const QRect geometry) const
    {
        // Qt's geometry may be in scaled units while xdotool reports the server's pixels, so each
        // side is compared in its own unit.
        const QRect onServer = platform::toDevicePixels(geometry);
        const QPoint corner = onServer.topLeft();
        const QSize size = onServer.size();
        QString report;
        // The report is refilled at each try, so a failure prints the last state seen. The space
        // after the position and the match at the report's end keep a number from passing as the
        // start of a longer one, as 20 would for 200.
        const bool settled = waitUntil([&] {
            report = xdotool({"getwindowgeometry", QString::number(window->winId())});
            return window->geometry() == geometry
                   && report.contains(QString("Position: %1,%2 ").arg(corner.x()).arg(corner.y()))
                   && report.endsWith(QString("Geometry: %1x%2").arg(size.width()).arg(size.height()));
        });
        return testing::AssertionResult(settled)
               << QDebug::toString(window->geometry()).toStdString() << qPrintable(report);
    }

    static void moveTo(QPoint point)
    {
        xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    }

    // The pointer jumps to its goal in one step, so the number of moves the device sees is not
    // fixed; callers should expect one or more.
    static void drag(QPoint from, QPoint to)
    {
        moveTo(from);
        xdotool({"mousedown", "1"});
        moveTo(to);
        xdotool({"mouseup", "1"});
    }

    /// A screen point, by its share of the player's width and height.
    QPoint onPlayer(double x, double y) const
    {
        return screenPosition(player(), QPointF(player()->width() * x, player()->height() * y).toPoint());
    }

    // Looks only at the last phase, so an earlier release satisfies it at once. Clear touches
    // before a second gesture in the same test.
    bool touchEnded() const
    {
        return waitUntil([this] { return touchPhases().ends_with('u'); });
    }

    // Returns as soon as there are enough actions and does not notice extra ones; the exact list
    // has to be compared afterwards.
    bool keysSent(size_t count) const
    {
        return waitUntil([&] { return keys.size() >= count; });
    }
};

/// The middle of each edge of the screen where it shows neither the picture nor the black bars beside it.
QStringList straysAtTheScreensEdges()
{
    const QImage shot = grabScreen();
    const QPoint middle = shot.rect().center();
    QStringList strays;
    // The last row and column are one less than the size: a shot of 1920x1200 is probed at 959,0,
    // 959,1199, 0,599 and 1919,599.
    for (const QPoint edge : {QPoint(middle.x(), 0), QPoint(middle.x(), shot.height() - 1),
                              QPoint(0, middle.y()), QPoint(shot.width() - 1, middle.y())}) {
        const QColor seen = shot.pixelColor(edge);
        if (seen != QColor(Qt::darkGreen) && seen != QColor(Qt::black))
            strays << QString("%1 at %2,%3").arg(seen.name()).arg(edge.x()).arg(edge.y());
    }
    return strays;
}

// Both coordinates must be strictly within the tolerance. The listener line puts the actual point
// into the failure message.
MATCHER_P2(IsAt, x, y, "")
{
    *result_listener << "at " << arg.x << ", " << arg.y;
    return std::abs(arg.x - x) < kTolerance && std::abs(arg.y - y) < kTolerance;
}

TEST_F(WindowOnDesktop, DragsArriveRightAtEachRotation)
{
    // The same gesture on the screen is expected elsewhere on the device at each angle. The start
    // 0.2,0.1 becomes 0.8,0.9 at 180 (both mirrored), 0.1,0.8 at 90 (y, then 1 - x) and 0.9,0.2 at
    // 270 (1 - y, then x).
    const struct {
        int angle;
        QPointF from;
        QPointF to;
    } cases[] = {{0, {0.2, 0.1}, {0.6, 0.7}},
                 {180, {0.8, 0.9}, {0.4, 0.3}},
                 {90, {0.1, 0.8}, {0.7, 0.4}},
                 {270, {0.9, 0.2}, {0.3, 0.6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        config.setRotateAngle(c.angle);
        // A turn can reshape the window. The drag's points are computed from the player's size and
        // place, so the server has to have caught up with Qt first.
        ASSERT_TRUE(settlesAt(window->geometry()));
        touches.clear();
        drag(onPlayer(0.2, 0.1), onPlayer(0.6, 0.7));
        ASSERT_TRUE(touchEnded());
        EXPECT_THAT(touchPhases(), MatchesRegex("dm+u"));
        EXPECT_THAT(touches.front(), IsAt(c.from.x(), c.from.y()));
        EXPECT_THAT(touches.back(), IsAt(c.to.x(), c.to.y()));
    }
}

TEST_F(WindowOnDesktop, ADoubleClickIsTwoTapsAndADragEndsAtThePicturesEdge)
{
    moveTo(onPlayer(0.5, 0.5));
    // The right click comes first and must leave no trace: the phases have to be exactly two
    // presses and releases, both from the left button.
    xdotool({"click", "3", "click", "--repeat", "2", "--delay", "10", "1"});
    ASSERT_TRUE(waitUntil([this] { return touchPhases() == "dudu"; })) << touchPhases();

    touches.clear();
    // The goal lies half a player's width beyond the right edge, yet the last touch is expected at
    // x = 1, held at the picture's border.
    drag(onPlayer(0.5, 0.5), onPlayer(1.5, 0.5));
    ASSERT_TRUE(touchEnded());
    EXPECT_THAT(touches.back(), IsAt(1, 0.5));
}

TEST_F(WindowOnDesktop, WheelSwipesButNotDuringADrag)
{
    moveTo(onPlayer(0.5, 0.5));
    // Button 4 is the wheel turned up. One notch becomes a whole swipe that ends 80 px below the
    // pointer: on a player 400 px high, from 0.5 to 0.7.
    xdotool({"click", "4"});
    ASSERT_TRUE(touchEnded());
    EXPECT_EQ(touchPhases(), "dmu");
    EXPECT_THAT(touches.back(), IsAt(0.5, 0.5 + 80.0 / player()->height()));

    touches.clear();
    // The wheel turns while the left button is down. A swipe in between would add a move or a
    // second press to the phases.
    xdotool({"mousedown", "1", "click", "5", "mouseup", "1"});
    ASSERT_TRUE(touchEnded());
    EXPECT_EQ(touchPhases(), "du");
}

TEST_F(WindowOnDesktop, EveryKeyDownGetsItsUp)
{
    // The first key is released by key code while Shift is held, and the third expected action
    // shows that it is the key that "a" pressed. Four keys go down and up, hence eight actions; 1
    // is down and 2 is up.
    xdotool(
        {"keydown", "a", "keydown", "Shift_L", "keyup", "38", "key", "Tab", "keyup", "Shift_L", "key", "1"});
    ASSERT_TRUE(keysSent(8));
    EXPECT_THAT(std::exchange(keys, {}),
                ElementsAre(KeyAction{29, 1}, KeyAction{59, 1}, KeyAction{29, 2}, KeyAction{61, 1},
                            KeyAction{61, 2}, KeyAction{59, 2}, KeyAction{8, 1}, KeyAction{8, 2}));

    QSignalSpy focus(window.get(), &os_form::osPageFocusState);
    xdotool({"keydown", "b"});
    ASSERT_TRUE(keysSent(1));
    // The key is still held when another window takes the focus, so the second action has to come
    // from the window itself. The real release afterwards must not add a third.
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(keysSent(2));
    xdotool({"keyup", "b"});
    EXPECT_THAT(keys, ElementsAre(KeyAction{30, 1}, KeyAction{30, 2}));
    EXPECT_EQ(focus.value(0), QVariantList{false});
}

TEST_F(WindowOnDesktop, TheAgentTakesOverWithNothingHeld)
{
    moveTo(onPlayer(0.5, 0.5));
    xdotool({"mousedown", "1", "keydown", "a"});
    ASSERT_TRUE(keysSent(1));
    ASSERT_TRUE(waitUntil([this] { return touchPhases() == "d"; })) << "the press reaches the device too";
    config.setTarnVaneInputBlocked(true);
    // Checked without waiting: the held touch and key have to be released by the time the setter
    // returns.
    EXPECT_EQ(touchPhases(), "du");
    EXPECT_THAT(keys, ElementsAre(KeyAction{29, 1}, KeyAction{29, 2}));

    // The shortcut still works, which shows that the input before it has been handled.
    xdotool({"keyup", "a", "mouseup", "1", "click", "1", "click", "4", "key", "F11", "keydown", "b"});
    ASSERT_TRUE(waitUntil([this] { return window->isFullScreen(); }));
    EXPECT_EQ(touchPhases(), "du");
    EXPECT_EQ(keys.size(), 2u);
    // Lets go of the key on the X server, where it would otherwise stay down beyond this test;
    // TearDown releases only the mouse button.
    xdotool({"keyup", "b"});
}

TEST_F(WindowOnDesktop, MovesByItsMenuBarAndResizesAtItsEdges)
{
    // The drag starts 70,20 inside the window, on its menu bar, and goes 100 right and 50 down,
    // which takes the corner from 200,100 to 300,150.
    drag(kStart.topLeft() + QPoint(70, 20), kStart.topLeft() + QPoint(170, 70));
    ASSERT_TRUE(settlesAt({300, 150, 387, 532}));

    moveTo({305, 400});
    EXPECT_TRUE(waitUntil([this] { return window->cursor().shape() == Qt::SizeHorCursor; }));
    // The left edge goes 185 px to the left, from 300 to 115, so the width grows from 387 to 572.
    // The height follows, from 532 to 792, to keep the picture's shape.
    drag({305, 400}, {120, 400});
    ASSERT_TRUE(settlesAt({115, 150, 572, 792}));

    // The window spans 150 to 941 vertically, so this grabs its last row. Going up 260 px undoes
    // the growth in height, and the width shrinks back with it.
    drag({400, 941}, {400, 681}); // on the border line itself
    ASSERT_TRUE(settlesAt({115, 150, 387, 532}));
    // Moving and resizing are the window's own business: none of these presses may reach the
    // device.
    EXPECT_EQ(touchPhases(), "");
}

TEST_F(WindowOnDesktop, MaximisesToTheLargestShapeThatFitsAndBack)
{
    clickOn(child("os_maxButton"));
    // The full height of 1200 sets the limit and the width follows from it. The window is centred:
    // 529 + 862 / 2 = 960.
    ASSERT_TRUE(settlesAt({529, 0, 862, 1200}));
    clickOn(child("os_maxButton"));
    EXPECT_TRUE(settlesAt(kStart));
}

TEST_F(WindowOnDesktop, FullScreenIsAllPictureUntilTheShortcut)
{
    config.setExitFullScreenKeys({17, 75});
    const QRect screen = window->screen()->geometry();
    EXPECT_FALSE(child("fullScreenHint")->isVisible()) << "the window shows it only in full screen";
    clickOn(child("fullScreenButton"));
    ASSERT_TRUE(settlesAt(screen));
    EXPECT_EQ(player()->size(), screen.size());
    EXPECT_TRUE(child<TextToolTip>("fullScreenHint")->isShowing());
    QStringList strays;
    EXPECT_TRUE(waitUntil([&] { return (strays = straysAtTheScreensEdges()).isEmpty(); }))
        << qPrintable(strays.join(", "));

    // Three pixels from the left edge lies a black bar, not the picture. The press is still sent,
    // with a negative x.
    clickAt({3, screen.center().y()});
    ASSERT_TRUE(touchEnded());
    EXPECT_LT(touches.front().x, 0) << "the bars lie outside the device's screen";

    xdotool({"key", "ctrl+k"});
    ASSERT_TRUE(settlesAt(kStart));
    EXPECT_TRUE(child("menuBar")->isVisible() && child("sidebar")->isVisible());
    EXPECT_FALSE(child("fullScreenHint")->isVisible());
}

TEST_F(WindowOnDesktop, GetsItsBarsBackWhenTheWindowManagerEndsFullScreen)
{
    xdotool({"key", "F11"});
    ASSERT_TRUE(settlesAt(window->screen()->geometry()));
    // Changes the native window's state behind the widget's back, as a window manager would, so
    // the bars return only if the widget reacts to the change.
    window->windowHandle()->setWindowStates(Qt::WindowNoState); // the widget hears of it only from outside
    ASSERT_TRUE(waitUntil([this] { return child("menuBar")->isVisible(); }));
    EXPECT_TRUE(settlesAt(kStart));
}

TEST_F(WindowOnDesktop, ARotationInFullScreenTakesEffectAfterwards)
{
    xdotool({"key", "F11"});
    ASSERT_TRUE(settlesAt(window->screen()->geometry()));
    config.setRotateAngle(90);
    xdotool({"key", "F11"});
    // The turned shape shows once full screen ends: as high as the screen and centred, 122 + 1676
    // / 2 = 960. Turning back gives the first size again but keeps this corner, not that of
    // kStart.
    ASSERT_TRUE(settlesAt({122, 0, 1676, 1200}));
    config.setRotateAngle(0);
    EXPECT_TRUE(settlesAt({QPoint(122, 0), kStart.size()}));
}

TEST_F(WindowOnDesktop, ReturnsToAMonitorThatComesBack)
{
    // xrandr can return before Qt has heard of the change, so each step also waits for Qt's own
    // count of screens.
    const auto xrandr = [](const QStringList& arguments, int screens) {
        return run("xrandr", arguments).succeeded()
               && waitUntil([=] { return QGuiApplication::screens().size() == screens; });
    };
    // Used twice so that the monitor comes back with the same name, size and place: 1020 px wide,
    // beginning at x = 900, where the left one ends.
    const QStringList addMonitor{"--setmonitor", "right", "1020/270x1200/318+900+0", "none"};
    ASSERT_TRUE(xrandr({"--setmonitor", "left", "900/238x1200/318+0+0", "screen"}, 1));
    ASSERT_TRUE(xrandr(addMonitor, 2));
    drag(kStart.topLeft() + QPoint(70, 20), kStart.topLeft() + QPoint(1070, 20));
    const QRect onMonitor = kStart.translated(1000, 0);
    ASSERT_TRUE(settlesAt(onMonitor));

    ASSERT_TRUE(xrandr({"--delmonitor", "right"}, 1));
    // With the right monitor gone, the window has to lie wholly left of x = 900 before the monitor
    // returns; otherwise the last check could pass without any move.
    ASSERT_TRUE(waitUntil([this] { return window->geometry().right() < 900; }));
    ASSERT_TRUE(xrandr(addMonitor, 2));
    EXPECT_TRUE(settlesAt(onMonitor));
}

TEST_F(WindowOnDesktop, NotificationsShowOnlyWhileItIsMinimised)
{
    QSignalSpy changes(window.get(), &os_form::notificationEnabledChanged);
    clickOn(child("os_miniButton"));
    ASSERT_TRUE(
        waitUntil([this] { return !window->windowHandle()->isExposed() && !window->isActiveWindow(); }));
    EXPECT_TRUE(window->isNotificationEnabled());
    window->showWindow();
    ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow() && !window->isNotificationEnabled(); }));
    // One change on minimising and one on coming back; a third would mean that the state flickered
    // in between.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(WindowOnDesktop, OnePopupAtATimeUntilAPressElsewhere)
{
    const auto opens = [this](const char* button, const QWidget* popup) {
        clickOn(child(button));
        return waitUntil([popup] { return popup->isVisible() && popup->windowHandle()->isExposed(); });
    };
    ASSERT_TRUE(opens("rotateButton", child<RotateWidget>()));
    // Two points that must coincide on the screen: 94 right of the popup's left and 10 above its
    // top, and 10,20 within the button. The popup's corner thus lies at -84,30 from the button's.
    EXPECT_EQ(screenPosition(child<RotateWidget>(), {94, -10}),
              screenPosition(child("rotateButton"), {10, 20}));
    ASSERT_TRUE(opens("mediamenuButton", child<MediaMenuWidget>()));
    EXPECT_FALSE(child<RotateWidget>()->isVisible());

    clickOn(child("mediamenuButton"));
    clickOn(child("os_home_2"));
    // The home button's down and up, which show that its click got through after the menu's button
    // was clicked again.
    ASSERT_TRUE(keysSent(2));
    ASSERT_TRUE(opens("fileButton", child<ShareSwitch>()));
    // A press on the picture does both: it closes the popup and still reaches the device.
    clickAt(onPlayer(0.2, 0.8));
    ASSERT_TRUE(touchEnded());
    EXPECT_FALSE(child<ShareSwitch>()->isVisible());
}

// As when another stick's unlock page has the keyboard while this one boots and starts its screen.
TEST_F(WindowOnDesktop, ShowsItsOwnPagesWithoutTakingTheKeyboardFromAnotherWindow)
{
    window->hide();
    QLineEdit other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));

    window->showSplashPage(true);
    window->showUnasked();
    ASSERT_TRUE(waitUntil([this] { return window->isVisible(); }));
    window->showVideoPage();
    showPicture();
    // Asks a second time, now with the window already visible and its page changed, as this must
    // not take the keyboard either.
    window->showUnasked();
    xdotool({"type", "safe"});
    EXPECT_TRUE(waitUntil([&] { return other.text() == "safe"; })) << qPrintable(other.text());
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(other.isActiveWindow());
    EXPECT_TRUE(waitUntil([this] { return wantsAttention(window.get()); }));
}

// As when the stick has booted, or asks for its password, while the user types one into a browser.
TEST_F(WindowOnDesktop, ShowsItsOwnPagesWithoutTakingTheKeyboardFromAnotherProgram)
{
    window->hide();
    OtherProgram other;
    ASSERT_TRUE(other.isReady());

    window->showSplashPage(true);
    window->showUnasked();
    ASSERT_TRUE(waitUntil([this] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    EXPECT_TRUE(waitUntil([this] { return wantsAttention(window.get()); }));
    window->showVideoPage();
    showPicture();
    window->showUnasked();
    xdotool({"type", "safe"});
    EXPECT_TRUE(waitUntil([&] { return other.text() == "safe"; })) << qPrintable(other.text());
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(other.hasTheKeyboard());

    // Once the user has looked, the next page that comes by itself asks again.
    xdotool({"windowactivate", QString::number(window->winId())});
    // The request for attention has to be gone before the next page comes, or the wait at the end
    // would be met by the old one.
    ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow() && !wantsAttention(window.get()); }));
    xdotool({"windowactivate", other.window()});
    ASSERT_TRUE(waitUntil([&] { return other.hasTheKeyboard() && !window->isActiveWindow(); }));
    window->showAuthPage();
    window->showUnasked();
    EXPECT_TRUE(waitUntil([this] { return wantsAttention(window.get()); }));
    EXPECT_TRUE(other.hasTheKeyboard());
}

TEST_F(WindowOnDesktop, TheKeyboardGoesFromTheUnlockPageToTheDevice)
{
    QSignalSpy entered(child<AuthPage>(), &AuthPage::enterPasswordComplete);
    child<AuthPage>()->displayAuthPage(PasswordType::Text, 0);
    window->showAuthPage();
    xdotool({"key", "s", "a", "f", "e", "Return"});
    ASSERT_TRUE(waitUntil([&] { return entered.count() == 1; }));
    ASSERT_TRUE(keysSent(2));
    // Emptying the list matters for the next part: its wait for two actions would otherwise be met
    // by Return's.
    EXPECT_THAT(std::exchange(keys, {}), ElementsAre(KeyAction{66, 1}, KeyAction{66, 2}))
        << "only Return travels on";

    // Passing through another page and back must leave the keyboard with the picture, with no
    // click needed before the arrow key.
    window->showSplashPage(true);
    window->showVideoPage();
    xdotool({"key", "Left"});
    ASSERT_TRUE(keysSent(2));
    EXPECT_THAT(keys, ElementsAre(KeyAction{21, 1}, KeyAction{21, 2}));
}

} // namespace
