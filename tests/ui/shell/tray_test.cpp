/*
 * Exercises the tray icon, its message list and their placement on a real desktop. The icon is
 * judged by screen pixels, and the pointer is moved and clicked through the desktop helpers, so
 * positions are in device pixels. Tests on the Tray fixture begin with the pointer away and the
 * icon lit in the panel; the TrayList tests build their own objects or call TrayHover's position
 * functions directly.
 */
#include "core/app_signals.h"
#include "device/session/tarnix_device_manage.h"
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/shell/tray_fixture.h"
#include "ui/shell/tray_hover.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>

namespace {

class Tray : public TrayFixture {
protected:
    void SetUp() override
    {
        xdotool({"mousemove", "10", "10"});
        // A missing icon gives a null rectangle with top 0, so this also waits until the icon
        // exists and sits low enough on the screen.
        ASSERT_TRUE(waitUntil([this] { return iconIsLit() && iconArea().top() > 100; }));
    }

    /// In device pixels, as the screen's picture and the pointer count them.
    static QRect iconArea()
    {
        const QWidget* icon = window("QSystemTrayIconSys");
        return icon ? QRect(screenPosition(icon, {}), icon->size() * icon->devicePixelRatio()) : QRect();
    }

    /// Whether the screen shows the logo's blue there.
    static bool iconIsLit()
    {
        const QImage icon = grabScreen().copy(iconArea());
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, icon.height() / 2);
            // White and grey give 0, while a pixel of (20, 90, 200) gives 180.
            if (pixel.blue() - pixel.red() > 80)
                return true;
        }
        return false;
    }

    static void moveTo(QPoint point)
    {
        xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    }

    [[nodiscard]] bool hover()
    {
        moveTo(iconArea().center());
        // A widget counts as visible before the window system has put it on the screen, so
        // exposure is awaited as well before anything is clicked.
        return waitUntil([this] { return list.isVisible() && list.windowHandle()->isExposed(); });
    }
};

TEST_F(Tray, BlinksWhileAnythingIsUnread)
{
    const QSignalSpy changes(&list, &TrayMessageManager::messageStateChanged);
    tray.addTrayMessage(nullptr, "no window");
    EXPECT_EQ(changes.size(), 0);

    tray.addTrayMessage(device.window.get(), "Old name");
    tray.addTrayMessage(device.window.get(), "New name");
    EXPECT_EQ(rows(), QStringList{"New name:2"});
    // Off, on and off again: a single change would not prove blinking.
    for (const bool lit : {false, true, false})
        EXPECT_TRUE(waitUntil([lit] { return iconIsLit() == lit; }));

    // One removal more than there are messages; the third must change nothing.
    for (int i = 0; i < 3; ++i)
        tray.removeTrayMessage(device.window.get());
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(waitUntil(iconIsLit));
    // Expects the wait to run out: the icon must not be seen unlit for 700 ms.
    EXPECT_FALSE(waitUntil([] { return !iconIsLit(); }, 700ms));
}

TEST_F(Tray, TheListFollowsThePointerAndARowOpensItsWindow)
{
    useApplicationStyle();
    setInterfaceLanguage("en_US");
    const NotifyingDevice other("Other");
    tray.addTrayMessage(device.window.get(), device.name);
    tray.addTrayMessage(device.window.get(), device.name);
    tray.addTrayMessage(other.window.get(), other.name);

    ASSERT_TRUE(hover());
    EXPECT_EQ(clippedTexts(list), QStringList());
    moveTo({10, 10});
    ASSERT_TRUE(waitUntil([this] { return !list.isVisible(); }));

    ASSERT_TRUE(hover());
    // The first row belongs to device, and opening its window also clears its two messages.
    clickOn(list.findChild<MessageWidget*>());
    ASSERT_TRUE(waitUntil([this] { return device.window->isVisible(); }));
    EXPECT_EQ(rows(), QStringList{"Other:1"});

    ASSERT_TRUE(hover());
    clickOn(list.findChild<QPushButton*>("clearBtn"));
    EXPECT_TRUE(waitUntil([this] { return !list.isVisible() && !list.messageState(); }));
}

TEST_F(Tray, ARowGoesWithItsWindow)
{
    const int emptyHeight = list.height();
    tray.addTrayMessage(device.window.get(), device.name);
    EXPECT_EQ(list.size(), QSize(250, emptyHeight + 40));

    device.window.reset();
    // Checked with no wait, so the row must be gone as soon as the window is destroyed.
    EXPECT_TRUE(list.findChildren<MessageWidget*>().isEmpty());
    EXPECT_FALSE(list.messageState());
    EXPECT_EQ(list.height(), emptyHeight);
}

TEST_F(Tray, AClickShowsTheMainWindowAndTheMenuExits)
{
    clickAt(iconArea().center());
    ASSERT_TRUE(waitUntil([this] { return mainWindow.isActiveWindow(); }));

    auto* menu = static_cast<QMenu*>(window("QMenu"));
    tray.addTrayMessage(device.window.get(), device.name);
    const auto visible = [&] { return std::ranges::count_if(menu->actions(), &QAction::isVisible); };
    ASSERT_EQ(visible(), 2) << "hovering the icon opens the list, so the menu has no entry for it";
    const QSignalSpy leaving(&AppSignals::instance(), &AppSignals::noticeHide);
    menu->actions().last()->trigger();
    EXPECT_EQ(leaving.size(), 1);
    EXPECT_FALSE(tray.isAvailable());
    TarnixDeviceManage::destroyInstance();
}

TEST(TrayList, OpensOnAMiddleClickWhereTheIconsPlaceIsUnknown)
{
    const NotifyingDevice device;
    QMenu menu;
    QSystemTrayIcon icon;
    icon.setContextMenu(&menu);
    TrayMessageManager list;
    const TrayHover hover(icon, list);

    // The icon is never shown, so it has no known geometry, and the signal is sent by hand.
    emit icon.activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(list.isVisible()) << "nothing is unread";
    list.addMessage(device.window.get(), device.name);
    emit icon.activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(waitUntil([&] { return !list.isVisible(); }, 500ms));
    xdotool({"mousemove", "10", "10"});
    EXPECT_TRUE(waitUntil([&] { return !list.isVisible(); }));
}

TEST(TrayList, StaysOnTheScreen)
{
    const QRect available(0, 0, 1920, 1040);
    // Centred on the point, 900 - 250 / 2 = 775, with the bottom edge at 408 + 100 = 508, so the
    // point lies within the list. In the other two cases x is held between 0 and 1920 - 250 =
    // 1670.
    EXPECT_EQ(TrayHover::listPosition({900, 500}, {250, 100}, available), QPoint(775, 408));
    EXPECT_EQ(TrayHover::listPosition({1900, 1060}, {250, 100}, available), QPoint(1670, 960));
    EXPECT_EQ(TrayHover::listPosition({5, 5}, {250, 100}, available), QPoint(0, 20));
}

TEST(TrayList, FromTheMenuWaitsAtTheEndOfThePanel)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(250, 100);
    const struct {
        const char* panel;
        QRect available;
        QPoint corner;
    } cases[] = {
        {"bottom", {0, 0, 1920, 1040}, {1670, 940}},
        {"top", {0, 32, 1920, 1048}, {1670, 32}},
        {"left", {48, 0, 1872, 1080}, {48, 980}},
        {"right", {0, 0, 1872, 1080}, {1622, 980}},
        {"none", screen, {1670, 980}},
    };
    // The panel's side shows in how available differs from screen. With a left panel of 48 the
    // corner is at x 48 and y 1080 - 100 = 980; with a top panel of 32 it is at x 1920 - 250 =
    // 1670 and y 32.
    for (const auto& [panel, available, corner] : cases)
        EXPECT_EQ(TrayHover::panelCorner(size, screen, available), corner) << panel;
}

} // namespace
