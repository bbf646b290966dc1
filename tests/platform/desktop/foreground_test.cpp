/*
 * Checks who has the keyboard once no window manager keeps the root window's properties current.
 * The test activates its own window, kills the manager and moves the focus through the X server
 * alone.
 */
#include "platform/desktop/foreground.h"
#include "platform/process.h"
#include "support/desktop.h"
#include "support/files.h"
#include "support/run.h"
#include "support/wait.h"
#include "support/widgets/widget_checks.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

/// The window by which the window manager shows that it runs, in hexadecimal as xprop prints it.
QString windowManagerCheck()
{
    const QString property = run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).output;
    // Empty if the property is missing, which killWindowManager() takes as no manager running.
    return QRegularExpression("window id # (0x[0-9a-f]+)").match(property).captured(1);
}

bool windowExists(const QString& id)
{
    return run("xwininfo", {"-id", id}).succeeded();
}

/// Kills the window manager, which leaves its last word on the root window.
testing::AssertionResult killWindowManager()
{
    // Read before the kill, as the window's id is needed to see it vanish.
    const QString check = windowManagerCheck();
    const qint64 pid
        = readFile(qEnvironmentVariable("TARNIX_SANDBOX") + "/window-manager.pid").trimmed().toLongLong();
    if (check.isEmpty() || !platform::killProcess(pid))
        return testing::AssertionFailure() << "no window manager to kill";
    // The server destroys a client's windows when its connection closes, so this shows that the
    // manager is gone.
    if (!waitUntil([&] { return !windowExists(check); }))
        return testing::AssertionFailure() << "its window stays";
    return testing::AssertionSuccess();
}

TEST(Keyboard, IsWhereTheServerHasItOnceTheWindowManagerHasGone)
{
    const OtherProgram other;
    ASSERT_TRUE(other.isReady());
    QWidget own;
    own.setGeometry(400, 300, 200, 100);
    ASSERT_TRUE(showAndActivate(own));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == QString::number(own.winId()); }));
    ASSERT_FALSE(platform::anotherProgramHasTheKeyboard());

    ASSERT_TRUE(killWindowManager());
    ASSERT_EQ(activeWindow(), QString::number(own.winId())) << "the root window still names it";
    // Sets the server's input focus directly, which needs no window manager. The root window's
    // property and the real focus now disagree, and the focus must decide.
    xdotool({"windowfocus", other.window()});
    ASSERT_TRUE(waitUntil([&] { return xdotool({"getwindowfocus"}) == other.window(); }));
    EXPECT_TRUE(platform::anotherProgramHasTheKeyboard());
}

} // namespace
