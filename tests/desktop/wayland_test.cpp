// Tarnix on a Wayland desktop, which it joins through Xwayland. The compositor runs headless and has no
// seat, so nothing here can be clicked or typed: Xwayland does not survive input without one.

#include "core/application_info.h"
#include "support/program/running_tarnix.h"
#include "support/run.h"
#include "support/support.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr char kInsteadOfWayland[] = "Tarnix runs on X11 through Xwayland instead";

/// Keeps a picture of the window in $TARNIX_SCREENSHOTS, if that is set. It is read from the window itself:
/// the root window of a rootless X server, as Xwayland is, holds no picture, so a grab of the screen is
/// black.
void keepPicture(const SeenWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TARNIX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString file = folder + "/" + name + ".png";
    EXPECT_TRUE(QDir().mkpath(folder) && run("import", {"-window", window.windowId(), file}).succeeded());
}

TEST(Wayland, TarnixRunsThroughXwaylandWithItsWindowOnTheScreen)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    // The probe that sees the window speaks X11.
    const RunningTarnix tarnix;
    const SeenWidget window = tarnix.waitFor("form #labelWelcome");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(tarnix.waitFor("form").area()));
    EXPECT_FALSE(tarnix.log().contains(kInsteadOfWayland));
    keepPicture(window, "wayland-main-window");
}

TEST(Wayland, AskedForWaylandTarnixSaysOnceThatItRunsThroughXwayland)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    const RunningTarnix tarnix;
    tarnix.waitFor("form #labelWelcome");
    EXPECT_EQ(tarnix.log().count(kInsteadOfWayland), 1);
}

} // namespace
