/*
 * Checks where the two kinds of tool tip are placed, when they disappear and whether their texts
 * fit. TextToolTip is tested with its own timing, HoverTip puts a TextHoverToolTip beside a small
 * target in a window at the screen's corner.
 */
#include "support/widgets/widget_checks.h"
#include "ui/common/text_hover_tool_tip.h"
#include "ui/common/text_tool_tip.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

TEST(TextToolTip, StaysOnTheScreenAndFadesOutByItself)
{
    const QRect screen = qApp->primaryScreen()->geometry();
    TextToolTip tip;
    tip.showTip("Hi", screen.bottomRight() + QPoint(-5, 50), 10, 50);
    // The requested place lies beyond the bottom of the screen. The tip is moved back until 10
    // pixels stay free: its last column is right - 177 + 167 - 1 = right - 11, and its last row
    // likewise bottom - 11.
    EXPECT_EQ(tip.geometry(), QRect(screen.right() - 177, screen.bottom() - 58, 167, 48));
    EXPECT_TRUE(tip.isShowing());
    EXPECT_TRUE(waitUntil([&] { return tip.isHidden(); }));
    EXPECT_FALSE(tip.isShowing());
}

TEST(TextToolTip, ANewTextOutlivesTheFadeOutOfTheOldOne)
{
    useApplicationStyle();
    const QString text = "Please press F11 to exit full screen";
    TextToolTip tip(nullptr, true);
    tip.showTip(text, {300, 100}, 10, 600'000, "Esc");
    // "Esc" does not occur in the text, so this is the width without a highlighted key.
    const int plainWidth = tip.width();
    tip.startFadeOut();

    tip.showTip(text, {300, 100}, 10, 600'000, "F11");
    EXPECT_EQ(tip.size(), QSize(plainWidth + 16, 60));
    // Here the wait is meant to run out: the tip must still be showing after 1200 ms, although a
    // fade-out had begun for the old text.
    EXPECT_FALSE(waitUntil([&] { return !tip.isShowing(); }, 1200ms));
    EXPECT_EQ(clippedTexts(tip).join('\n'), "");

    child<QPushButton>(tip)->click();
    EXPECT_FALSE(tip.isShowing());
}

class HoverTip : public testing::Test {
protected:
    void SetUp() override
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 700, 500);
        target.setGeometry(340, 300, 20, 20);
        ASSERT_TRUE(showAndActivate(window));
    }

    QWidget window;
    QWidget target{&window};
    TextHoverToolTip tip{"First line.\nSecond <line>.", Qt::BottomEdge, &window};
};

TEST_F(HoverTip, FlipsAndShiftsToStayOnTheScreen)
{
    tip.showForTarget(&target);
    // The tip stands above the target, whose top is at 300, with one pixel between them.
    EXPECT_EQ(tip.y() + tip.height() + 1, 300);
    const QSize oneLine = tip.size();

    target.move(0, 0);
    tip.showForTarget(&target);
    // With the target at the top there is no room above, so the tip goes right below its 20 pixels
    // and starts at the left edge.
    EXPECT_EQ(tip.geometry(), QRect({0, 20}, oneLine));

    tip.addHighlight("<LINE>");
    tip.updateText();
    EXPECT_GT(tip.height(), oneLine.height());
    EXPECT_EQ(clippedTexts(tip).join('\n'), "");
}

TEST_F(HoverTip, HidesAtAPressAnywhereButOnItsTarget)
{
    tip.showForTarget(&target);
    QTest::mouseClick(&target, Qt::LeftButton);
    EXPECT_TRUE(tip.isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, {600, 450});
    EXPECT_FALSE(tip.isVisible());
}
