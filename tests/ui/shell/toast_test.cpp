/*
 * Sends notifications through NotificationSystem to a real desktop server and checks the toasts,
 * the unread rows and the windows that open. The server answers later, so steps are confirmed by
 * polling the log and dunstctl. show and dismiss clear the log first, so that they wait for their
 * own message and not an earlier one. dunstctl plays the user who closes or clicks a toast.
 */
#include "core/app_signals.h"
#include "support/desktop.h"
#include "ui/shell/tray_fixture.h"

namespace {

class Toasts : public TrayFixture {
protected:
    // Holds only if one toast is on the screen, so a second show also proves that the first toast
    // was displaced.
    [[nodiscard]] bool show(const Tarnix::NotificationData& data)
    {
        log.clear();
        toasts->addNotification(data);
        return waitUntil([this] { return log.contains("Toast shown") && toastsOnScreen() == 1; });
    }

    [[nodiscard]] bool dismiss()
    {
        log.clear();
        run("dunstctl", {"close"});
        return waitUntil([this] { return log.contains("Toast dismissed, reason: 0"); });
    }

    [[nodiscard]] static bool screenClears()
    {
        return waitUntil([] { return toastsOnScreen() == 0; });
    }
};

TEST_F(Toasts, ARepeatedPostUpdatesInPlaceAndCountsOnce)
{
    // The updates overtake the server's answer to the first post.
    for (const char* text : {"one", "two", "<b>three</b> & more"})
        toasts->addNotification(device.post("a", text));
    ASSERT_TRUE(waitUntil([this] { return log.contains("Toast updated"); }));
    EXPECT_EQ(toastsOnScreen(), 1);
    EXPECT_EQ(rows(), QStringList{"Pocket:1"});
    EXPECT_EQ(toasts->notificationPage("a"), device.window.get());
    EXPECT_FALSE(log.contains("Alice")) << "titles are private, and logs get uploaded";

    ASSERT_TRUE(dismiss());
    // The device name is the title. The body is escaped, so the server shows the tags as text
    // instead of applying them.
    EXPECT_EQ(lastDismissed(), QStringList({"Pocket", "Chat - Alice\n&lt;b&gt;three&lt;/b&gt; &amp; more"}));
    EXPECT_EQ(rows(), QStringList());
}

TEST_F(Toasts, MissingNamesLeaveNoGaps)
{
    Tarnix::NotificationData data = device.post("a", "");
    data.deviceName.clear();
    ASSERT_TRUE(show(data) && dismiss());
    // Without a device name the source moves up to the title, and without text the line break goes
    // too.
    EXPECT_EQ(lastDismissed(), QStringList({"Chat", "Chat - Alice"}));

    data = device.post("b");
    data.notification.sourceName.clear();
    ASSERT_TRUE(show(data) && dismiss());
    EXPECT_EQ(lastDismissed(), QStringList({"Pocket", "Alice\nLunch?"}));
}

TEST_F(Toasts, ADisplacedToastStaysCountedAndAWithdrawnOneDoesNot)
{
    ASSERT_TRUE(show(device.post("a")));
    ASSERT_TRUE(show(device.post("b")));
    EXPECT_EQ(rows(), QStringList{"Pocket:2"});

    toasts->removeNotification("a");
    // Withdrawing a displaced toast leaves the count alone; withdrawing the one on the screen
    // lowers it by one.
    EXPECT_EQ(rows(), QStringList{"Pocket:2"});
    toasts->removeNotification("b");
    EXPECT_TRUE(screenClears());
    EXPECT_EQ(rows(), QStringList{"Pocket:1"}) << "the server's answer to our own closing counts for nothing";
}

TEST_F(Toasts, OneThatIsWithdrawnOnItsWayDoesNotStay)
{
    toasts->addNotification(device.post("a"));
    toasts->removeNotification("a");
    // Waits until a single toast is on the screen, so a withdrawn one that still turned up beside
    // it and stayed would be noticed.
    ASSERT_TRUE(show(device.post("b")));
    toasts.reset();
    EXPECT_TRUE(screenClears());
}

TEST_F(Toasts, WhatAlertsOnceStaysAwayAfterDismissalOrDisplacement)
{
    ASSERT_TRUE(show(device.postOnce("dismissed")) && dismiss());
    ASSERT_TRUE(show(device.postOnce("displaced")));
    // Displaces the toast before it, which is the second way of going away under test.
    ASSERT_TRUE(show(device.post("ordinary")) && dismiss());

    for (const QString id : {"dismissed", "displaced"}) {
        toasts->addNotification(device.postOnce(id));
        // A null page shows that the post was not taken up.
        EXPECT_EQ(toasts->notificationPage(id), nullptr) << qPrintable(id);
    }
    EXPECT_TRUE(show(device.post("ordinary")));
}

// A stick names its notifications as it likes, and as many as it likes.
TEST_F(Toasts, RemembersOnlyTheNewestDismissalsHoweverManyAndLongTheirNamesAre)
{
    const QString longName(1 << 20, 'x');
    const auto idOf = [&](int number) { return QString::number(number) + longName; };
    // One more than can be remembered, so the last displacement pushes out number 0.
    constexpr int kDismissals = NotificationSystem::kMaxRememberedDismissals + 1;
    for (int number = 0; number < kDismissals; ++number)
        ASSERT_TRUE(show(device.postOnce(idOf(number)))) << number; // each displaces the one before
    ASSERT_TRUE(show(device.post("ordinary")));

    toasts->addNotification(device.postOnce(idOf(kDismissals - 1)));
    EXPECT_EQ(toasts->notificationPage(idOf(kDismissals - 1)), nullptr) << "the newest stays away";
    EXPECT_TRUE(show(device.postOnce(idOf(0)))) << "the oldest was given up to make room";
}

// The user works in another program when the toast comes, and the window that it opens must come to the front
// all the same.
TEST_F(Toasts, AClickOpensTheDeviceWindowOrElseTheMainWindow)
{
    const auto isActive = [](const QWidget& window) {
        return waitUntil(
            [&] { return window.isVisible() && activeWindow() == QString::number(window.winId()); });
    };
    device.window->show();
    ASSERT_TRUE(isActive(*device.window));
    const OtherProgram other;
    ASSERT_TRUE(other.isReady());
    ASSERT_TRUE(show(device.post("a")));
    ASSERT_TRUE(show(device.postOnce("b")));
    // Takes the focus from the device window, so that its return to the front can be seen.
    other.click();
    run("dunstctl", {"action", "0"});
    EXPECT_TRUE(isActive(*device.window));
    EXPECT_TRUE(screenClears());
    // The click takes b out of the count; a, displaced earlier, stays in it.
    EXPECT_EQ(rows(), QStringList{"Pocket:1"});
    EXPECT_FALSE(mainWindow.isVisible());

    ASSERT_TRUE(show(device.postOnce("b"))) << "the closing that follows a click is no dismissal";
    device.window.reset();
    const OtherProgram later;
    ASSERT_TRUE(later.isReady());
    later.click();
    run("dunstctl", {"action", "0"});
    EXPECT_TRUE(isActive(mainWindow));
}

TEST_F(Toasts, TheApplicationsOwnAreNeitherCountedNorDisplaced)
{
    emit AppSignals::instance().noticeRequested("Saved", "shot.png", NoticeIcon::Information, 4000);
    toasts->addNotification(device.post("a"));
    EXPECT_TRUE(waitUntil([] { return toastsOnScreen() == 2; }));
    EXPECT_EQ(rows(), QStringList{"Pocket:1"});

    toasts.reset();
    // Passes by returning: the tray has to cope with the system it was given no longer existing.
    tray.showNotification("No backend", "is no crash");
}

} // namespace
