// A Wayland desktop without Xwayland, where Tarnix cannot run.

#include "core/application_info.h"
#include "support/run.h"
#include "support/support.h"

namespace {

TEST(WaylandOnly, TarnixSaysWhatItNeedsAndEnds)
{
    // With DISPLAY set there could be an X server to use, and the run would prove nothing.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
    // The platform asked for makes no difference: none, Wayland and X11 itself must end alike,
    // with exit code 1 and the same advice.
    for (const char* asked : {"", "wayland", "xcb"}) {
        qputenv("QT_QPA_PLATFORM", asked);
        const RunResult tarnix = run(programPath(kApplicationName));
        EXPECT_EQ(tarnix.exitCode, 1) << asked;
        EXPECT_TRUE(tarnix.errors.contains("install Xwayland")) << tarnix.errors.toStdString();
    }
}

TEST(WaylandOnly, ScriptsRunSaysWhatToDo)
{
    const RunResult script = run(sourcePath("scripts/run"));
    EXPECT_EQ(script.exitCode, 1);
    EXPECT_TRUE(script.errors.contains("Xwayland")) << script.errors.toStdString();
}

} // namespace
