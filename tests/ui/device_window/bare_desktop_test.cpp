/*
 * Checks that the device window can appear and show its picture while typing still reaches another
 * program. A helper process owns the window under the pointer and prints what is typed into it, so
 * the text has to turn up in its output and none of it in `keys`.
 */
#include "support/desktop.h"
#include "support/locations.h"
#include "support/run.h"
#include "support/wait.h"
#include "ui/device_window/window_fixture.h"

#include <QProcess>
#include <QWindow>

namespace {

// An X session with no window manager, where the keyboard follows the pointer until a program takes it.
class WindowOnBareDesktop : public WindowFixture {};

TEST_F(WindowOnBareDesktop, ShowsItsOwnPagesWithoutTakingTheKeyboardFromTheProgramUnderThePointer)
{
    QProcess typist;
    typist.start(programPath("tarnix-typist"), {"under-the-pointer"});
    QString other;
    ASSERT_TRUE(waitUntil([&] {
        return !(other = xdotool({"search", "--name", "^under-the-pointer$"})).isEmpty();
    }));
    ASSERT_TRUE(run("xdotool", {"mousemove", "--window", other, "20", "20"}).succeeded());
    window->setGeometry(400, 300, 387, 532); // away from the pointer
    window->showVideoPage();
    window->showUnasked();
    ASSERT_TRUE(waitUntil([this] { return window->windowHandle()->isExposed(); }));
    showPicture();

    xdotool({"type", "safe"});
    QString typed;
    // Output can arrive in pieces, so they are joined until the whole word is there.
    EXPECT_TRUE(waitUntil([&] {
        return (typed += QString::fromUtf8(typist.readAllStandardOutput())).contains("safe");
    })) << qPrintable(typed);
    EXPECT_TRUE(keys.empty());
    typist.kill();
    typist.waitForFinished();
}

} // namespace
