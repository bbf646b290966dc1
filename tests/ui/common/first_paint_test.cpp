/*
 * Checks that runAfterFirstPaint runs its work once, after the window has painted, and that its
 * time limit serves a window that is never shown.
 */
#include "support/widgets/widget_checks.h"
#include "ui/common/first_paint.h"

#include <QPaintEvent>

using namespace std::chrono_literals;

namespace {

class CountedWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(FirstPaint, TheWorkWaitsForThePictureAndRunsOnce)
{
    CountedWindow window;
    int runs = 0;
    int paintsBeforeRun = 0;
    const auto work = [&] {
        paintsBeforeRun = window.paints;
        ++runs;
    };
    // The limit of one hour lies far beyond the waits here, so a run can only come from the
    // painting.
    runAfterFirstPaint(window, work, 1h);

    ASSERT_TRUE(showAndActivate(window));
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_GE(paintsBeforeRun, 1);

    const int paints = window.paints;
    window.repaint();
    window.hide();
    window.show();
    // Waiting for at least two more paints, then emptying the event queue, gives a wrongly
    // repeated run the chance to show up in the count.
    ASSERT_TRUE(waitUntil([&] { return window.paints > paints + 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaint, AWindowThatIsNeverShownGetsTheWorkInTimeUnlessItIsGone)
{
    QWidget hidden;
    auto gone = std::make_unique<QWidget>();
    bool ranForHidden = false;
    bool ranForGone = false;
    runAfterFirstPaint(
        *gone, [&] { ranForGone = true; }, 50ms);
    runAfterFirstPaint(
        hidden, [&] { ranForHidden = true; }, 50ms);
    // The window goes before its 50 ms are over. Its limit was set first, so it has passed by the
    // time the other window's work has run.
    gone.reset();

    ASSERT_TRUE(waitUntil([&] { return ranForHidden; }));
    EXPECT_FALSE(ranForGone);
}
