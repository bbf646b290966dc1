#include "core/config_manager.h"
#include "platform/process.h"
#include "support/desktop.h"
#include "support/login/fake_login_manager.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

namespace {

constexpr int kStartScreen = 2;
constexpr int kResetServer = 10;

/// A stick that is bound to this host and runs its system before Tarnix starts.
class RunningStick : public SimulatedStick {
public:
    explicit RunningStick(const QString& name = "Pocket")
        : SimulatedStick(QJsonObject{{"mode", "os"}})
    {
        bindToThisHost(*this);
        ConfigManager(serial()).setDeviceName(name);
    }
};

/// Such as "Pocket: Connected", from top to bottom.
void waitForCards(const RunningTarnix& tarnix, const QStringList& expected)
{
    tarnix.await("the cards " + expected.join(", "), [&] {
        QStringList cards;
        for (const SeenWidget& card : tarnix.findAll("DeviceCard"))
            cards << card.findAll("#devNameLabel")[0].text() + ": "
                         + card.findAll("#devStateLabel")[0].text();
        return cards == expected;
    });
}

TEST(TwoSticks, KeepTheirCardsInOrderAndTheirNamesAcrossARestart)
{
    const RunningStick first("First");
    const SimulatedStick second(QJsonObject{{"password", "2580"}});
    RunningTarnix tarnix;
    waitForCards(tarnix, {"Tarnix: New Device", "First: Connected"});
    EXPECT_FALSE(tarnix.shows("#labelTip"));
    EXPECT_FALSE(tarnix.shows("os_form")) << "a start by the user opens no device window";

    enterRunningDevice(tarnix);
    tarnix.click("#moreButton");
    tarnix.click("#editNameBtn");
    tarnix.replaceText("#devEdit", "Renamed");
    tarnix.pressKeys("#devEdit", {"Return"});
    tarnix.waitFor("os_form #nameLabel=Renamed");
    tarnix.click("form #backButton");

    enterProductKey(tarnix, second);
    finishAdding(tarnix, "Second");
    waitForCards(tarnix, {"Second: Connected", "Renamed: Connected"});
    tarnix.waitFor("#pinWidget");
    second.pull();
    waitForCards(tarnix, {"Renamed: Connected", "Second: Not Connected"});
    EXPECT_TRUE(tarnix.shows("#labelTip"));
    waitForPicture(tarnix);

    ASSERT_TRUE(tarnix.quit());
    first.pull();
    tarnix.start();
    waitForCards(tarnix, {"Renamed: Not Connected", "Second: Not Connected"});
}

/// Such as "libqgif.so", for each image-format plug-in that the program has loaded.
QStringList loadedImagePlugins(const RunningTarnix& tarnix)
{
    const QString maps = readFile(QString("/proc/%1/maps").arg(tarnix.pid()));
    QStringList plugins;
    for (const QString& mapping : maps.split('\n').filter("/imageformats/"))
        plugins << mapping.section('/', -1);
    plugins.removeDuplicates();
    return plugins;
}

// Loading them all, as Qt does for the first picture it is not told how to read, took a good part of
// the start.
TEST(Start, ShowsTheWindowAndTheSettingsWithoutAnImagePlugin)
{
    const RunningTarnix tarnix;
    tarnix.waitFor("#labelWelcome");
    EXPECT_EQ(loadedImagePlugins(tarnix), QStringList());
    tarnix.click("#configButton");
    tarnix.waitFor("#lanComboBox");
    EXPECT_EQ(loadedImagePlugins(tarnix), QStringList());
}

TEST(Start, AtLoginOpensTheWindowOfARunningDeviceAndASecondStartRaisesIt)
{
    const RunningStick stick;
    const RunningTarnix tarnix({"-auto_run"});
    waitForPicture(tarnix);

    for (const QString window : {"os_form", "form"}) {
        xdotool({"windowminimize", tarnix.waitFor(window).windowId()});
        tarnix.waitUntilGone(window);
    }
    EXPECT_TRUE(run(programPath("Tarnix")).succeeded());
    tarnix.waitFor("form");
    tarnix.waitFor("os_form");
}

TEST(Power, SleepEndsTheSessionAndWakeBringsItBackOnce)
{
    FakeLoginManager computer;
    const RunningStick stick;
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);

    const qsizetype resets = stick.requests(kResetServer).size();
    ASSERT_TRUE(computer.sleep());
    tarnix.await("the end of the streams", [&] { return stick.requests(kResetServer).size() > resets; });
    tarnix.waitUntilGone("os_form");
    waitForCards(tarnix, {"Pocket: Not Connected"});

    computer.wake();
    computer.wake();
    waitForPicture(tarnix);
    EXPECT_EQ(stick.requests(kStartScreen).size(), 2);

    ASSERT_TRUE(computer.shutDown());
    tarnix.waitUntilGone("os_form");
}

TEST(Settings, ALanguageReachesOpenWindowsAndSurvivesARestart)
{
    const SimulatedStick stick(QJsonObject{{"password", "2580"}});
    bindToThisHost(stick);
    RunningTarnix tarnix;
    tarnix.click("#enterButton");
    tarnix.waitFor("os_form #pinWidget");

    tarnix.click("#configButton");
    tarnix.click("#lanComboBox");
    tarnix.pressKeys("QComboBoxPrivateContainer", {"Down", "Return"});
    tarnix.waitFor("form #titleText=应用设置");
    tarnix.waitFor("os_form #passwordInfo=请输入密码");
    tarnix.clickTrayIcon(Qt::RightButton);
    tarnix.click("QMenu QAction=主界面");

    ASSERT_TRUE(tarnix.quit());
    tarnix.start();
    tarnix.waitFor("#devStateLabel=已连接");
}

TEST(Settings, ARecordedShortcutLeavesFullScreen)
{
    const RunningStick stick;
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    tarnix.click("#configButton");
    tarnix.click("#exitKey");
    tarnix.pressKeys("#exitKey", {"ctrl+shift+k"});
    tarnix.waitFor("#exitKey=Ctrl + Shift + K");

    tarnix.click("#fullScreenButton");
    tarnix.await("full screen", [&] { return tarnix.waitFor("os_form").isFullScreen(); });
    tarnix.pressKeys(kDeviceScreen, {"ctrl+shift+k"});
    tarnix.await("the end of full screen", [&] { return !tarnix.waitFor("os_form").isFullScreen(); });
}

TEST(Tray, HoldsTheClosedWindowAndItsExitWaitsForTheDevicesAndEndsTheWatchdog)
{
    const RunningStick stick;
    RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    tarnix.click("form #closeButton");
    tarnix.click("DismissDialog #confirmButton");
    tarnix.waitUntilGone("form");
    tarnix.clickTrayIcon(Qt::LeftButton);
    tarnix.waitFor("form");

    ASSERT_EQ(platform::findProcesses("tarnix_service").size(), 1);
    const qsizetype resets = stick.requests(kResetServer).size();
    tarnix.clickTrayIcon(Qt::RightButton);
    tarnix.click("QMenu QAction=Exit");
    ASSERT_TRUE(tarnix.waitForCleanExit());
    EXPECT_TRUE(waitUntil([&] { return stick.requests(kResetServer).size() > resets; }));
    EXPECT_TRUE(tarnix.log().contains("dev mng completed async tarnix dev shutdown"));
    EXPECT_TRUE(waitUntil([] { return platform::findProcesses("tarnix_service").isEmpty(); }));
}

TEST(Tray, CountsADevicesNotificationsAndItsListLeadsToTheDevice)
{
    const RunningStick stick;
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    xdotool({"windowminimize", tarnix.waitFor("os_form").windowId()});
    tarnix.waitUntilGone("os_form");

    tarnix.await("the service",
                 [&] { return stick.control("binder-objects").contains("notificationService"); });
    stick.control("notify", {{"id", "n1"}, {"source", "Chat"}, {"title", "A private title"}});
    tarnix.waitForLog("Toast shown");
    EXPECT_FALSE(tarnix.log().contains("A private title"));

    tarnix.pointAt("QSystemTrayIconSys");
    tarnix.click("MessageWidget");
    tarnix.waitFor("os_form");
    tarnix.waitUntilGone("TrayMessageManager");
}

TEST(Delete, FromTheDevicesOwnPageEndsOnTheWelcomePage)
{
    const RunningStick stick;
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    tarnix.click("#moreButton");
    tarnix.click("#delDevButton");
    tarnix.click("NmDialog #confirmButton");
    tarnix.click("ConfirmDialog #confirmButton");
    tarnix.waitUntilGone("ConfirmDialog");
    EXPECT_TRUE(tarnix.shows("#labelWelcome"));
    EXPECT_EQ(stick.mode(), "off");
}

TEST(Quit, EndsAQuestionThatIsStillOpen)
{
    const SimulatedStick stick;
    RunningTarnix tarnix;
    enterProductKey(tarnix, stick);
    EXPECT_TRUE(tarnix.quit());
}

} // namespace
