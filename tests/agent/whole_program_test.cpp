#include "core/paths.h"
#include "support/binder/stick_binder.h"
#include "support/desktop.h"
#include "support/login/fake_login_manager.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/support.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUrl>

#include <filesystem>

namespace {

constexpr char kApiKey[] = "k3y+/=&";
constexpr char kPage[] = "TarnVaneChatWidget #webView";
constexpr char kTaskTip[] = "#tarnVaneChatTaskTip";
constexpr char kTakeoverTip[] = "#tarnVaneTaskTakeoverTip";
enum Callback { Login = 3, Logout = 4 };
constexpr char kBrowserEngine[] = "libQt6WebEngineCore.so";
constexpr char kQrDetector[] = "libopencv_wechat_qrcode.so";
// The window system's OpenGL driver, which the dispatch library loads for the first context.
constexpr char kOpenGlDriver[] = "libGLX_";

/// The real program with the chat open, on the page that a stick serves from its own network.
class Agent : public testing::Test {
protected:
    void SetUp() override
    {
        bindToThisHost(stick);
        // The browser engine deletes objects by the wrong size, and keeps its memory to the end.
        qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":new_delete_type_mismatch=0:detect_leaks=0");
        tarnix.emplace(QStringList(), program);
        enterRunningDevice(*tarnix);
        if (const QString failure = awaitNetwork(); !failure.isEmpty())
            GTEST_SKIP() << qPrintable(failure);
        engineBeforeAgent = hasLoaded(kBrowserEngine);
        openGlBeforeAgent = hasLoaded(kOpenGlDriver);
        ASSERT_NO_FATAL_FAILURE(beforeThePageIsAnnounced());
        if (openChatFirst) {
            tarnix->click("#tarnVaneChatButton");
            tarnix->waitFor("#tarnVaneGatewayPlaceholder");
        }
        announcePage();
        if (!openChatFirst)
            tarnix->click("#tarnVaneChatButton");
        if (program.isEmpty())
            awaitChat();
    }

    QString awaitNetwork() const
    {
        QJsonObject network;
        tarnix->await("the stick's network", [&] {
            network = stick.control("network");
            return callback.isHandedOver() && (network["up"].toBool() || network["failure"] != "");
        });
        return network["failure"].toString();
    }

    virtual void beforeThePageIsAnnounced() {}

    void announcePage() const { stick.control("agent-start", {{"apiKey", kApiKey}}); }

    void awaitChat() const
    {
        tarnix->waitFor("TarnVaneChatTitleBar QLabel=12.50");
        tarnix->waitUntilGone("#tarnVaneGatewayPlaceholder");
        tarnix->await("the chat to dock", [&] {
            const QRect window = tarnix->waitFor("os_form").area();
            const QRect chat = tarnix->waitFor("TarnVaneChatWidget").area();
            return chat.topLeft() == window.topRight() + QPoint(1, 0) && chat.height() == window.height();
        });
    }

    QList<QJsonObject> pageReports(const QString& what) const
    {
        QList<QJsonObject> reports = stick.events("agent-page");
        reports.removeIf([&](const QJsonObject& report) { return report["what"] != what; });
        return reports;
    }

    /// Presses a key in the page's text field, and returns what the field holds then.
    QString typeIntoPage(const QString& key) const
    {
        const qsizetype before = pageReports("key").size();
        tarnix->clickAt(kPage, {0.5, 0.9});
        tarnix->await("the page to see the key", [&] {
            tarnix->pressKeys(kPage, {key});
            return waitUntil([&] { return pageReports("key").size() > before; }, 5s);
        });
        return pageReports("key").last()["text"].toString();
    }

    void awaitCommand(const QString& channel) const
    {
        tarnix->await(channel, [&] { return stick.events("agent-gateway").last()["channel"] == channel; });
    }

    void clickOverlay(const QString& overlay, int height, QPointF place) const
    {
        tarnix->await(overlay + " to settle",
                      [&] { return tarnix->waitFor(overlay).area().height() == height; });
        tarnix->clickAt(overlay, place);
    }

    static void saveScreenshot(const QString& name)
    {
        if (const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS"); !folder.isEmpty())
            grabScreen().save(folder + "/agent-" + name + ".png");
    }

    bool hasLoaded(const QString& library) const
    {
        QFile maps(QString("/proc/%1/maps").arg(tarnix->pid()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library.toUtf8());
    }

    FakeLoginManager login;
    QString program; ///< empty for the one that the build made
    bool openChatFirst = false;
    bool engineBeforeAgent = true;
    bool openGlBeforeAgent = true;
    const SimulatedStick stick{{{"mode", "os"}, {"agent", true}}};
    const StickBinder callback{stick, "tarnvaneService"};
    std::optional<RunningTarnix> tarnix;
};

/// The same, where the window system offers no OpenGL, as over some remote desktops.
class AgentWithoutOpenGl : public Agent {
protected:
    void SetUp() override
    {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        const auto restore = qScopeGuard([] { qunsetenv("QT_XCB_GL_INTEGRATION"); });
        Agent::SetUp();
    }
};

/// The same, where an upgrade puts modules of another build beside the running program.
class AgentAfterAnUpgrade : public Agent {
protected:
    void SetUp() override
    {
        for (const QString name :
             {"Tarnix", "tarnix_service", "tarnix-net", "libtarnix_browser.so", "libtarnix_qr_detector.so"})
            ASSERT_TRUE(QFile::copy(programPath(name), folder.filePath(name)));
        program = folder.filePath("Tarnix");
        Agent::SetUp();
    }

    /// As a package manager does: each new file is written beside the old one, then renamed over it.
    void beforeThePageIsAnnounced() override
    {
        for (const QString name : {"libtarnix_browser.so", "libtarnix_qr_detector.so"}) {
            ASSERT_TRUE(QFile::copy(programPath("another-build/" + name), folder.filePath(name + ".new")));
            std::filesystem::rename(folder.filePath(name + ".new").toStdString(),
                                    folder.filePath(name).toStdString());
        }
    }

    const QDir folder{makeTempFolder()};
};

/// Dark text on a light page, rather than an empty or a black picture.
bool showsText(const QImage& picture)
{
    qsizetype dark = 0;
    qsizetype light = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int lightness = picture.pixelColor(x, y).lightness();
            dark += lightness < 100;
            light += lightness > 200;
        }
    }
    return dark > 0 && light > picture.width() * picture.height() / 2;
}

/// The same, with the chat opened before the stick announces its agent.
class AgentAfterTheChat : public Agent {
protected:
    void SetUp() override
    {
        openChatFirst = true;
        Agent::SetUp();
    }
};

TEST_F(AgentAfterTheChat, ThePageThatComesLaterIsDrawnAndTakesKeys)
{
    EXPECT_TRUE(typeIntoPage("a").endsWith('a'));
    EXPECT_TRUE(showsText(tarnix->picture(kPage)));
}

TEST_F(AgentWithoutOpenGl, DrawsThePageInSoftware)
{
    EXPECT_TRUE(typeIntoPage("a").endsWith('a'));
    EXPECT_TRUE(showsText(tarnix->picture(kPage)));
    ASSERT_TRUE(tarnix->quit());
    EXPECT_TRUE(QDir(crashDumpDir()).isEmpty());
}

TEST_F(AgentAfterAnUpgrade, TheChatSaysThatTarnixMustBeStartedAgainAndTheStickStaysInUse)
{
    tarnix->waitFor(
        "#tarnVaneGatewayPlaceholder=Tarnix has been updated and must be started again to use the chat.");
    saveScreenshot("after-an-upgrade");
    EXPECT_FALSE(hasLoaded(kBrowserEngine));
    tarnix->clickAt(kDeviceScreen, {0.5, 0.5});
    tarnix->await("the touch", [&] { return !stick.events("touch").isEmpty(); });
    ASSERT_TRUE(tarnix->quit());
    EXPECT_TRUE(QDir(crashDumpDir()).isEmpty());
}

TEST_F(Agent, LoadsTheBrowserEngineAndOpenGlOnlyOnceTheStickAnnouncesItsAgent)
{
    EXPECT_FALSE(engineBeforeAgent);
    EXPECT_FALSE(openGlBeforeAgent);
    EXPECT_TRUE(hasLoaded(kBrowserEngine));
    EXPECT_TRUE(hasLoaded(kOpenGlDriver));
    EXPECT_FALSE(hasLoaded(kQrDetector));
}

TEST_F(Agent, LogoutLocksThePageUntilLogin)
{
    EXPECT_EQ(stick.events("agent-gateway").first(), (QJsonObject{{"auth", kApiKey}, {"peer", "pc"}}));
    EXPECT_TRUE(typeIntoPage("a").endsWith('a'));

    callback.call(Logout);
    tarnix->await("the lock", [&] { return !pageReports("lock").isEmpty(); });
    EXPECT_FALSE(typeIntoPage("b").contains('b'));
    saveScreenshot("logged-out");

    const qsizetype loads = pageReports("load").size();
    callback.call(Login);
    tarnix->await("the page to load again", [&] { return pageReports("load").size() > loads; });
    EXPECT_TRUE(typeIntoPage("c").endsWith('c'));

    ASSERT_TRUE(tarnix->quit());
    EXPECT_EQ(run("grep", {"-rlF", "k3y", qEnvironmentVariable("HOME")}).output, "")
        << "no file holds the key";
}

TEST_F(Agent, ATaskBlocksInputUntilTheUserTakesOver)
{
    const QPointF takeOver(0.3, 0.73);
    const QPointF leftButton(0.68, 0.5);
    stick.control("agent-event", {{"name", "gui:start"}});
    stick.control("agent-event",
                  {{"name", "gui:action"}, {"data", QJsonObject{{"action", "Opening the clock"}}}});
    tarnix->waitFor(kTaskTip);
    tarnix->clickAt(kDeviceScreen, {0.1, 0.1});
    saveScreenshot("task");

    clickOverlay(kTaskTip, 190, takeOver);
    tarnix->waitUntilGone(kTaskTip);
    saveScreenshot("takeover");
    clickOverlay(kTakeoverTip, 48, leftButton);
    awaitCommand("gui:user_pause");
    tarnix->clickAt(kDeviceScreen, {0.9, 0.1});
    tarnix->await("the touch", [&] { return !stick.events("touch").isEmpty(); });
    EXPECT_GT(stick.events("touch").first()["x"].toDouble(), 0.8) << "the click during the task was dropped";

    // The bar's question goes away by itself, so it may have to be opened more than once.
    const auto answerBar = [&](QPointF button) {
        tarnix->await("the task tip", [&] {
            for (const SeenWidget& bar : tarnix->findAll(kTakeoverTip)) {
                const QRect area = bar.area();
                clickAt(area.topLeft()
                        + QPointF(area.width() * button.x(), area.height() * button.y()).toPoint());
            }
            return waitUntil([&] { return tarnix->shows(kTaskTip); }, 700ms);
        });
    };
    answerBar(leftButton);
    awaitCommand("gui:user_resume");

    tarnix->waitUntilGone(kTakeoverTip);
    clickOverlay(kTaskTip, 190, {0.7, 0.73});
    clickOverlay(kTaskTip, 213, {0.25, 0.88});
    awaitCommand("gui:cancel");
    tarnix->waitUntilGone(kTaskTip);
}

TEST_F(Agent, TheChatComesBackAfterSleepAndGoesWithTheStick)
{
    for (int round = 0; round < 2; ++round) {
        tarnix->click("#chatCloseButton");
        tarnix->waitUntilGone("TarnVaneChatWidget");
        tarnix->click("#tarnVaneChatButton");
        awaitChat();
    }

    ASSERT_TRUE(login.sleep());
    tarnix->waitUntilGone("TarnVaneChatWidget");
    login.wake();
    waitForPicture(*tarnix);
    tarnix->await("the new session", [&] { return stick.requests(2).size() == 2; });
    ASSERT_EQ(awaitNetwork(), "");
    announcePage();
    awaitChat();

    stick.pull();
    tarnix->waitUntilGone("TarnVaneChatWidget");
    tarnix->waitUntilGone("os_form");
}

} // namespace
