#include "services/peripherals/clipboard_sync.h"
#include "support/binder/stick_binder.h"
#include "support/program/main_road.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/device_window/os_form.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

enum DeviceFunction { SendClientText = 2, EnableClientClipboard, QueryOsClipboard };
enum HostFunction { SwitchSharing = 1, ReceiveOsText = 3 };

/// A session whose window leaves the real focus alone, so that the test decides when it changes.
class SharedClipboard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitUntil([&] { return ctrl.isHandedOver(); }));
        session.window()->hide();
        ASSERT_TRUE(waitUntil([] { return !QGuiApplication::focusWindow(); }));
        setSharing(true);
    }

    void setSharing(bool on)
    {
        const qsizetype before = calls(EnableClientClipboard).size();
        ctrl.call(SwitchSharing, on);
        ASSERT_TRUE(waitUntil([&] { return calls(EnableClientClipboard).size() > before; }));
        EXPECT_EQ(calls(EnableClientClipboard).last(), on) << "the device hears back what it set";
    }

    void copyInAnotherProgram(const QString& text)
    {
        bool changed = false;
        const QObject context;
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &context,
                         [&] { changed = true; });
        const QString file = makeTempFolder() + "/text";
        writeFile(file, text.toUtf8());
        QProcess::startDetached("sh", {"-c", "xclip -selection clipboard \"$0\" >/dev/null 2>&1", file});
        ASSERT_TRUE(waitUntil([&] { return changed && QGuiApplication::clipboard()->text() == text; }));
    }

    static QString pasteInAnotherProgram() { return run("xclip", {"-selection", "clipboard", "-o"}).output; }

    void setFocus(bool focused) { emit session.window()->osPageFocusState(focused); }

    /// Gives the window the focus and takes it at once, and waits until the device was asked for its text.
    void visitWindow()
    {
        const qsizetype before = calls(QueryOsClipboard).size();
        setFocus(true);
        setFocus(false);
        ASSERT_TRUE(waitUntil([&] { return calls(QueryOsClipboard).size() > before; }));
    }

    /// The first argument of each call.
    QList<QJsonValue> calls(int function) const
    {
        QList<QJsonValue> arguments;
        for (const QJsonObject& call : session.stick.events("binder")) {
            if (call["service"] == "clipboardService" && call["function"] == function)
                arguments << call["arguments"][0];
        }
        return arguments;
    }

    QString deviceText() const { return session.stick.control("clipboard")["text"].toString(); }

    RunningSession session;
    StickBinder ctrl{session.stick, "clipboardService"};
};

TEST_F(SharedClipboard, TextFollowsTheFocusBothWaysAndStaysOutOfTheLog)
{
    const LogCapture log;
    session.stick.control("clipboard", {{"text", "stale"}});
    copyInAnotherProgram("secret 密码");
    visitWindow();
    EXPECT_EQ(deviceText(), "secret 密码");
    EXPECT_EQ(pasteInAnotherProgram(), "secret 密码");

    visitWindow();
    EXPECT_EQ(calls(SendClientText).size(), 1) << "nothing was copied meanwhile";
    copyInAnotherProgram("secret 密码");
    visitWindow();
    EXPECT_EQ(calls(SendClientText).size(), 2);

    session.stick.control("clipboard", {{"text", "secret 回答"}});
    ctrl.call(ReceiveOsText, "secret 回答");
    setFocus(false);
    EXPECT_TRUE(waitUntil([] { return pasteInAnotherProgram() == "secret 回答"; }));
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(SharedClipboard, ATextBeyondTheLimitOrWithANulStaysOnItsSideEitherWay)
{
    const QString longest(IClipboardService::kMaxTextLength, u'字');
    const std::pair<QString, bool> cases[] = {
        {longest, true},
        {longest + 'x', false},
        {QString("ls") + QChar(0) + "; rm -rf ~", false},
    };
    QStringList reachedHost;
    const QObject context;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &context,
                     [&] { reachedHost << QGuiApplication::clipboard()->text(); });

    for (const auto& [text, crosses] : cases) {
        SCOPED_TRACE(text.size());
        session.stick.control("clipboard", {{"text", "device"}});
        copyInAnotherProgram(text);
        visitWindow();
        EXPECT_EQ(deviceText() == text, crosses);

        copyInAnotherProgram("host");
        setFocus(true);
        ASSERT_TRUE(waitUntil([&] { return deviceText() == "host"; }));
        const LogCapture log;
        reachedHost.clear();
        session.stick.control("clipboard", {{"text", text}});
        setFocus(false);
        ASSERT_TRUE(waitUntil([&] {
            return crosses ? pasteInAnotherProgram() == text
                           : log.contains("a clipboard text that is not shared");
        }));
        EXPECT_EQ(reachedHost.contains(text), crosses);
    }
}

TEST_F(SharedClipboard, NothingCrossesWhileTheSwitchIsOff)
{
    setSharing(false);
    copyInAnotherProgram("host");
    session.stick.control("clipboard", {{"text", "device"}});
    setFocus(true);
    setFocus(false);
    EXPECT_TRUE(session.device->verifyDeviceBound()); // the worker has got past both
    setSharing(true);

    EXPECT_EQ(deviceText(), "device");
    EXPECT_EQ(pasteInAnotherProgram(), "host");
    EXPECT_TRUE(calls(QueryOsClipboard).isEmpty());
}

TEST_F(SharedClipboard, SwitchingOnInsideTheWindowSendsTheHostsText)
{
    setSharing(false);
    copyInAnotherProgram("host");
    setFocus(true);
    EXPECT_TRUE(session.device->verifyDeviceBound()); // the worker has got past it
    setSharing(true);
    EXPECT_TRUE(waitUntil([&] { return deviceText() == "host"; }));
}

TEST(MirroredNotification, AppearsOnTheDesktopAndIsWithdrawn)
{
    constexpr int kOnNotificationRemoved = 4;
    const auto displayed = [] { return run("dunstctl", {"count", "displayed"}).output.trimmed().toInt(); };
    const SimulatedStick stick(QJsonObject{{"mode", "os"}});
    bindToThisHost(stick);
    const RunningTarnix tarnix;
    enterRunningDevice(tarnix);
    const StickBinder ctrl(stick, "notificationService");
    ASSERT_TRUE(waitUntil([&] { return ctrl.isHandedOver(); }));

    stick.control("notify", {{"id", "mail"}, {"source", "Mail"}, {"title", "Ann"}, {"text", "Lunch?"}});
    ASSERT_TRUE(waitUntil([&] { return displayed() == 1; }));
    ctrl.call(kOnNotificationRemoved, "mail");
    tarnix.waitForLog("Toast removed");
    EXPECT_TRUE(waitUntil([&] { return displayed() == 0; }));
}

} // namespace
