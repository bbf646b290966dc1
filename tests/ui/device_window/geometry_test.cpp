#include "support/wait.h"
#include "ui/common/text_tool_tip.h"
#include "ui/device_window/auth_page.h"
#include "ui/device_window/screen_memory.h"
#include "ui/device_window/size_model.h"
#include "ui/device_window/window_fixture.h"

namespace {

const SizeModel kModel{.menuBarHeight = 40, .sidebarWidth = 32};

TEST(SizeModel, DraggingAnEdgeKeepsTheShapeAndTheOppositeEdge)
{
    const QRect start(1000, 1000, 572, 800);
    const QSize large(5000, 5000);
    const struct {
        Qt::Edges edges;
        QPoint delta;
        QSize area;
        QRect expected;
    } cases[] = {
        {Qt::BottomEdge, {500, 760}, large, {1000, 1000, 1112, 1560}},
        {Qt::RightEdge, {540, 0}, large, {1000, 1000, 1112, 1560}},
        {Qt::LeftEdge | Qt::TopEdge, {-540, -10}, large, {460, 240, 1112, 1560}},
        {Qt::LeftEdge | Qt::TopEdge, {-10, -760}, large, {460, 240, 1112, 1560}},
        {Qt::BottomEdge, {0, 3000}, {1920, 1040}, {1000, 1000, 743, 1040}},
        {Qt::RightEdge, {3000, 0}, {1920, 1040}, {1000, 1000, 743, 1040}},
        {Qt::RightEdge, {-3000, 0}, large, {1000, 1000, 302, 420}},
        {Qt::RightEdge, {10, 0}, {100, 100}, {1000, 1000, 270, 420}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kModel.resized(start, c.edges, c.delta, c.area), c.expected) << &c - cases;
}

TEST(SizeModel, PullsAWindowInsideTheScreen)
{
    const QRect screen(100, 0, 1920, 1040);
    EXPECT_EQ(kModel.placedInside({3000, 500, 1112, 1560}, screen), QRect(1277, 0, 743, 1040));
    EXPECT_EQ(kModel.placedInside({-50, 20, 572, 800}, screen), QRect(100, 20, 572, 800));
}

TEST(SizeModel, FitsAWindowWhoseFrameIsLargerThanTheScreen)
{
    const QRect screen(0, 0, 960, 600);
    const int margin = 16; // on each side
    const struct {
        const char* what;
        QRect window; ///< where the window's own area lies, framed around by the margin
        std::optional<QSize> expected;
    } cases[] = {
        {"inside", {120, 40, 387, 532}, std::nullopt},
        {"put past the bottom edge", {120, 90, 387, 532}, std::nullopt},
        {"put past the right edge", {800, 40, 387, 532}, std::nullopt},
        {"as tall as the screen", {16, 16, 436, 600}, QSize(407, 568)},
        {"as tall as the screen and lower", {16, 116, 436, 600}, QSize(336, 468)},
    };
    for (const auto& c : cases) {
        const QRect frame = c.window.adjusted(-margin, -margin, margin, margin);
        EXPECT_EQ(kModel.fittedToFrame(c.window.size(), frame, c.window, screen), c.expected) << c.what;
    }
}

TEST(SizeModel, LearnsOnlyTheMarginsOfAWholeFrame)
{
    const QRect window(120, 90, 387, 532);
    const struct {
        const char* what;
        QRect frame;
        std::optional<QSize> margins;
    } cases[] = {
        {"no frame", window, QSize(0, 0)},
        {"a frame as wide on each side", window.adjusted(-16, -16, 16, 16), QSize(32, 32)},
        {"a frame just made", {0, 0, 1, 1}, std::nullopt},
        {"a frame not moved yet", {120, 8, 387, 532}, std::nullopt},
        {"a frame not resized yet", {120, 90, 360, 494}, std::nullopt},
        {"a frame resized first", {120, 90, 420, 560}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evenFrameMargins(c.frame, window), c.margins) << c.what;
}

TEST(ScreenMemory, PutsTheWindowBackRelativeToItsReturnedScreen)
{
    ScreenMemory memory;
    memory.record("laptop", {0, 0, 400, 600}, false);
    memory.record("monitor", {2000, 100, 400, 600}, true);
    memory.record("laptop", {50, 50, 400, 600}, false); // the window system evacuates the monitor
    memory.screenRemoved("monitor", {1920, 0, 1920, 1080}, {50, 50, 400, 600}, false);

    memory.screenAdded("projector");
    EXPECT_FALSE(memory.returnedScreen());
    memory.screenAdded("monitor");
    EXPECT_EQ(memory.returnedScreen(), "monitor");
    EXPECT_EQ(memory.formerGeometry({-1920, 30, 1920, 1050}), QRect(-1840, 130, 400, 600));
}

TEST(ScreenMemory, IgnoresScreensThatTheWindowWasNotOn)
{
    ScreenMemory memory;
    memory.record("laptop", {0, 0, 400, 600}, false);
    memory.screenRemoved("monitor", {1920, 0, 1920, 1080}, {0, 0, 400, 600}, false);
    memory.screenAdded("monitor");
    EXPECT_FALSE(memory.returnedScreen());
}

using WindowShape = WindowFixture;

TEST_F(WindowShape, ReturnsFromLandscapeToItsPortraitSize)
{
    window->showWindow();
    window->resize(387, 532);
    for (const int angle : {90, 270}) {
        config.setRotateAngle(angle);
        EXPECT_GT(window->width(), window->height()) << angle;
    }
    for (const int angle : {180, 0}) {
        config.setRotateAngle(angle);
        EXPECT_EQ(window->size(), QSize(387, 532)) << angle;
    }
}

TEST_F(WindowShape, GrowsForTheKeypadAndTheSplashAndThenReturnsToTheUsersSize)
{
    const QSize smallest(302, 412);
    setInterfaceLanguage("en_US");
    window->showWindow();
    window->resize(smallest);

    window->showAuthPage();
    child<AuthPage>()->displayAuthPage(PasswordType::Pin, 0);
    window->resize(smallest);
    QCoreApplication::processEvents();
    const QWidget* keypad = child("pinWidget");
    EXPECT_EQ(keypad->visibleRegion(), keypad->rect());
    EXPECT_THAT(clippedTexts(*window), testing::IsEmpty());

    window->showSplashPage(false);
    QCoreApplication::processEvents();
    EXPECT_THAT(clippedTexts(*window), testing::IsEmpty());

    window->showVideoPage();
    EXPECT_EQ(window->size(), smallest);
}

TEST_F(WindowShape, FollowsTheSidebarAndTheStream)
{
    window->showWindow();
    window->resize(387, 532);
    press("sidebar_hide_btn");
    EXPECT_EQ(window->size(), QSize(355, 532));
    showPicture({300, 300});
    EXPECT_EQ(window->size(), QSize(500, 532));
    press("sidebar_show_btn");
    EXPECT_EQ(window->size(), QSize(532, 532));
}

// The window manager may fill the screen only after the hint has shown, or change the window's size while it
// shows: the hint stays at the middle of the window's top.
TEST_F(WindowShape, TheFullScreenHintFollowsTheWindowThatItShowsIn)
{
    window->showWindow();
    window->fullScreenDisplay();
    const auto* hint = child<TextToolTip>("fullScreenHint");
    ASSERT_TRUE(waitUntil([&] { return hint->isShowing(); }));
    for (const QSize size : {QSize(1280, 800), QSize(800, 1280), QSize(1920, 1080)}) {
        window->resize(size);
        EXPECT_LE(std::abs(hint->geometry().center().x() - size.width() / 2), 1) << size.width();
        EXPECT_EQ(hint->y(), size.height() / 50) << size.height();
    }
}

} // namespace
