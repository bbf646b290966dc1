#include "ui/device_window/carousel.h"
#include "ui/device_window/splash_page.h"
#include "ui/device_window/window_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

class Splash : public WindowFixture {
protected:
    Splash()
    {
        window->showSplashPage(true);
        window->showWindow();
    }

    int progressAfter(std::chrono::seconds time) const
    {
        for (auto ticks = time / 100ms; ticks > 0; --ticks)
            child<SplashPage>()->onLoadingTimeout();
        return child<QProgressBar>()->value();
    }

    int settledPage() const
    {
        EXPECT_TRUE(waitUntil([this] { return !carousel->isSliding(); }));
        return carousel->currentIndex();
    }

    Carousel* carousel = child<Carousel>();
};

TEST_F(Splash, CreepsToNinetyPercentOverTheExpectedTime)
{
    window->showSplashPage(true);
    EXPECT_EQ(progressAfter(15s), 450);
    EXPECT_EQ(progressAfter(60s), 900);
    EXPECT_FALSE(child("otaLabel")->isVisible());

    window->showSplashPage(false);
    EXPECT_EQ(progressAfter(60s), 450);
    EXPECT_TRUE(child("otaLabel")->isVisible());

    window->showVideoPage();
    EXPECT_EQ(child<QProgressBar>()->value(), 1000);
}

TEST_F(Splash, TurnsInARingAndIgnoresKeysWhileItSlides)
{
    carousel->stopTurning();
    QTest::keyClick(child<SplashPage>(), Qt::Key_Left);
    QTest::keyClick(child<SplashPage>(), Qt::Key_Left);
    EXPECT_EQ(settledPage(), 5);
    QTest::keyClick(child<SplashPage>(), Qt::Key_Right);
    EXPECT_EQ(settledPage(), 0);
}

TEST_F(Splash, TurnsOnlyOnAClearSidewaysSwipe)
{
    carousel->stopTurning();
    const struct {
        QPoint from;
        QPoint way;
        int page;
    } swipes[] = {{{200, 100}, {-59, 0}, 0},
                  {{200, 100}, {-80, 90}, 0},
                  {{2, 100}, {100, 0}, 0},
                  {{200, 100}, {-60, 0}, 1},
                  {{100, 100}, {60, 20}, 0}};
    for (const auto& swipe : swipes) {
        QTest::mousePress(carousel->currentWidget(), Qt::LeftButton, {}, swipe.from);
        QTest::mouseRelease(carousel->currentWidget(), Qt::LeftButton, {}, swipe.from + swipe.way);
        EXPECT_EQ(settledPage(), swipe.page) << &swipe - swipes;
    }
}

} // namespace
