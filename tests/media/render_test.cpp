/*
 * Checks the render widget against a real X screen, on its GPU path through a swap chain and on
 * its CPU path through QPainter. Hardware frames are expected to take the first and software
 * frames the second, and tests provoke the switches between them by resizing, covering, destroying
 * windows or offering frames that the GPU path refuses. A result is judged by polling a screen
 * grab, by comparing its colours with the player's own pointer mapping, and by counting log lines.
 * Tests set up the window first, then call open(), then send frames. The last test drives the swap
 * chain host without a player.
 */
#include "media/video_decoder.h"
#include "media/video_render_player_widget.h"
#include "media/win_video_render_widget.h"
#include "platform/gpu/gpu_device.h"
#include "support/desktop.h"
#include "support/media/test_video.h"
#include "support/support.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Two fifths of 1080 x 1520, so a picture of that shape fills the window without margins.
constexpr QSize kWindowSize(432, 608);
const QColor kOrange(255, 128, 0);

/// Gathers what a widget is asked to paint.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }

    // Regions add up until a test clears them, and returning false lets the widget go on to paint
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    QRegion region;
};

/// Looks at the X server's own screen, not at what Qt believes it has drawn.
class Screen : public testing::Test {
protected:
    Screen()
    {
        (new QHBoxLayout(&window))->addWidget(&player);
        window.layout()->setContentsMargins({});
        window.setGeometry(QRect({100, 100}, kWindowSize));
    }

    // Kept out of the constructor because ASSERT macros need a function that returns void, and
    // because some tests change the window or the player before it is shown.
    void open()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, int(kPatience.count())));
    }

    // Window 0 stands for the whole screen, so the grab includes whatever lies over the player as
    // well as native child windows, neither of which QWidget::grab() would show faithfully.
    QImage grab() const
    {
        const QPoint origin = screenPosition(&player, {});
        return player.screen()
            ->grabWindow(0, origin.x(), origin.y(), player.width(), player.height())
            .toImage();
    }

    /// Every point of a grid shows the colour of the place that a click on it would touch, where `colorAt`
    /// names one.
    bool pictureMatchesPointer(const std::function<QColor(QPointF)>& colorAt = testColorAt) const
    {
        const QImage screen = grab();
        const auto nearEdge = [](float value) {
            // Points near the outer border and the middle lines are skipped, as scaling blurs
            // colours where areas meet: u = 0.45 is only 0.05 from the middle and is left out.
            return qAbs(value) < 0.02 || qAbs(value - 1) < 0.02 || qAbs(value - 0.5) < 0.07;
        };
        for (int y = 5; y < screen.height(); y += 15) {
            for (int x = 5; x < screen.width(); x += 15) {
                const auto [u, v] = player.mapToVideoPosition(QPoint(x, y));
                // A position outside 0 to 1 means the point lies in the margin, which has to be
                // black. An invalid colour from colorAt excludes the point from the comparison.
                const QColor expected
                    = QRectF(0, 0, 1, 1).contains(u, v) ? colorAt({u, v}) : QColor(Qt::black);
                if (expected.isValid() && !nearEdge(u) && !nearEdge(v)
                    && !looksLike(screen.pixelColor(x, y), expected))
                    return false;
            }
        }
        // With a null grab the loops run zero times, so this keeps a failed grab from counting as
        // a match.
        return !screen.isNull();
    }

    bool onGpu() const { return renderer.renderPathName() == "GPU/D3D11"; }
    // Path and picture are tested in the same poll, because the path name can change before the
    // screen does.
    [[nodiscard]] bool showsOnGpu()
    {
        return waitUntil([&] { return onGpu() && pictureMatchesPointer(); });
    }
    [[nodiscard]] bool showsOnCpu()
    {
        return waitUntil([&] { return !onGpu() && pictureMatchesPointer(); });
    }
    [[nodiscard]] bool showsNumber(int number)
    {
        return waitUntil([&] { return pictureNumber(grab()) == number; });
    }

    void showHardware(int number, AVPixelFormat format = AV_PIX_FMT_NV12)
    {
        player.updateFrame(hardware.upload(softwareFrame(testPicture(number), format)).release());
    }

    // The swap chain presents into a child window of the renderer's native window; null means that
    // there is no such child at the moment.
    QWindow* swapChainWindow() const { return renderer.windowHandle()->findChild<QWindow*>(); }

    LogCapture log;
    HardwareFrames hardware;
    // The order of these members matters. The player becomes a child of the window through the
    // layout, so it has to be destroyed first; otherwise the window would delete a child that is
    // not on the heap. The renderer reference is taken from the player and so comes after it.
    QWidget window;
    VideoRenderPlayerWidget player;
    WinVideoRenderWidget& renderer = *qobject_cast<WinVideoRenderWidget*>(player.renderWidget());
};

} // namespace

TEST_F(Screen, ShowsEachPictureOfAStreamBeforeTheNextArrives)
{
    open();
    // One encoder serves the whole stream. The next picture is sent only after the current one is
    // on screen, so a decoder that held a frame back until more input came would time out here.
    ScreenEncoder encoder;
    for (int number = 1; number <= 12; ++number) {
        player.decoder()->onH264FrameReady(encoder.encode(testPicture(number)), kScreenDataOffset);
        ASSERT_TRUE(showsNumber(number)) << number;
    }
    EXPECT_TRUE(showsOnCpu());
}

TEST_F(Screen, APictureThatChangesInOnePlaceIsPaintedThereAloneAtEveryRotation)
{
    const QRectF spot(0.3, 0.6, 0.15, 0.1); // of the picture
    QImage marked = testPicture(1);
    QPainter(&marked).fillRect(QRectF(spot.x() * marked.width(), spot.y() * marked.height(),
                                      spot.width() * marked.width(), spot.height() * marked.height()),
                               kOrange);
    const auto markedColorAt = [&](QPointF at) {
        constexpr double kBlend = 0.02; // where smooth scaling mixes the spot with its surroundings
        // Leaves out a band around the spot's outline: across its width of 0.30 to 0.45, positions
        // from 0.28 to 0.32 and from 0.43 to 0.47 are not compared.
        if (spot.adjusted(-kBlend, -kBlend, kBlend, kBlend).contains(at)
            && !spot.adjusted(kBlend, kBlend, -kBlend, -kBlend).contains(at))
            return QColor();
        return spot.contains(at) ? kOrange : testColorAt(at);
    };
    PaintedRegion painted(&renderer);
    open();
    for (const int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        player.setWidgetRotateAngle(angle);
        player.updateFrame(softwareFrame(testPicture(1)).release());
        ASSERT_TRUE(showsOnCpu());

        // Cleared only after the plain picture is on screen, so the full repaint caused by the
        // rotation is not counted.
        painted.region = {};
        player.updateFrame(softwareFrame(marked).release());
        ASSERT_TRUE(waitUntil([&] { return pictureMatchesPointer(markedColorAt); }));
        const QRect area = painted.region.boundingRect();
        // The spot is 0.15 x 0.1, or 1.5 percent of the picture, so a limit of 5 percent leaves
        // room for rounding and smoothing but not for a full repaint.
        EXPECT_LT(area.width() * area.height(), renderer.width() * renderer.height() / 20)
            << area.width() << "x" << area.height();

        painted.region = {};
        player.updateFrame(softwareFrame(testPicture(1)).release());
        ASSERT_TRUE(showsOnCpu()) << "the spot has to go again";
        EXPECT_LT(painted.region.boundingRect().width(), renderer.width() / 2);
    }
}

// The stick can change the picture's size within a stream while the view keeps its own (maximised, full
// screen, in the middle of a resize): nothing of the picture before may stay beside the new one.
TEST_F(Screen, AChangeOfThePicturesSizeLeavesNothingOfTheOldPicture)
{
    window.resize(800, 500);
    open();
    const auto show = [&](int number, QSize size, bool gpu) {
        FramePtr frame = softwareFrame(testPicture(number, size), AV_PIX_FMT_NV12);
        // Ownership goes to the player on both branches: upload() yields a new frame while the
        // software original is freed at the end of the lambda, and the CPU branch moves the
        // original itself.
        player.updateFrame((gpu ? hardware.upload(frame) : std::move(frame)).release());
    };
    // Each change uncovers part of the view. At 800 x 500, "narrower" goes from about 704 x 500 to
    // 500 x 500, leaving some 100 columns on either side that must turn black.
    const struct {
        const char* change;
        QSize before;
        QSize after;
    } changes[] = {
        {"turned", {1520, 1080}, {1080, 1520}},
        {"narrower", {1520, 1080}, {1080, 1080}},
        {"taller", {1520, 500}, {1520, 1080}},
    };
    // Covers staying on a path as well as crossing in both directions, since old pixels could
    // remain in the swap chain window or in the painted widget.
    const std::pair<bool, bool> paths[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const int angle : {0, 90}) {
        player.setWidgetRotateAngle(angle);
        for (const auto& [change, before, after] : changes) {
            for (const auto& [gpuBefore, gpuAfter] : paths) {
                SCOPED_TRACE(testing::Message()
                             << change << " at " << angle << ", from the " << (gpuBefore ? "GPU" : "CPU")
                             << " to the " << (gpuAfter ? "GPU" : "CPU"));
                show(1, before, gpuBefore);
                ASSERT_TRUE(gpuBefore ? showsOnGpu() : showsOnCpu());
                show(2, after, gpuAfter);
                ASSERT_TRUE(gpuAfter ? showsOnGpu() : showsOnCpu());
            }
        }
    }
}

TEST_F(Screen, BothPathsAgreeWithThePointerAtEveryRotation)
{
    // Neither orientation fills this size: upright the picture leaves margins at the sides, turned
    // it leaves them above and below, so the mapping is tested with an offset on both axes.
    window.resize(600, 560);
    open();
    for (const int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        player.setWidgetRotateAngle(angle);
        showHardware(1);
        ASSERT_TRUE(showsOnGpu());
        player.updateFrame(softwareFrame(testPicture(1)).release());
        ASSERT_TRUE(showsOnCpu());
    }

    showHardware(1);
    ASSERT_TRUE(showsOnGpu());
    player.setWidgetRotateAngle(90);
    EXPECT_TRUE(showsOnGpu()) << "a still picture has to turn too";
}

TEST_F(Screen, TheGpuPathFollowsTheFramesMatrixRangeAndDepth)
{
    open();
    const QSize size(540, 760);
    // The frames differ in matrix, in range and in bit depth, while the test pictures keep the
    // same colours, so a conversion that ignored one of these would show up as a colour mismatch.
    const FramePtr frames[] = {
        softwareFrame(testPicture(1, size), AV_PIX_FMT_NV12, AVCOL_SPC_SMPTE170M),
        softwareFrame(testPicture(2, size), AV_PIX_FMT_NV12, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG),
        softwareFrame(testPicture(3, size), AV_PIX_FMT_P010),
    };
    int number = 0;
    for (const FramePtr& frame : frames) {
        player.updateFrame(hardware.upload(frame).release());
        // The number is awaited first because the colours alone could still be those of the frame
        // before.
        ASSERT_TRUE(showsNumber(++number));
        ASSERT_TRUE(showsOnGpu()) << number;
    }
}

TEST_F(Screen, AStillPictureSurvivesMovingCoveringAndResizing)
{
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());
    showHardware(2);
    EXPECT_EQ(pictureNumber(player.renderFrameImage(kWindowSize)), 2);

    window.move(300, 200);
    EXPECT_TRUE(showsNumber(2));
    {
        QWidget cover(nullptr, Qt::BypassWindowManagerHint);
        cover.setGeometry(window.screen()->geometry());
        cover.show();
        // Waits until the cover is really on screen; otherwise the check after its removal would
        // prove nothing.
        ASSERT_TRUE(waitUntil([&] { return pictureNumber(grab()) != 2; }));
    }
    EXPECT_TRUE(showsNumber(2));
    window.hide();
    // This frame arrives while the window is hidden and must be the one that appears when it opens
    // again.
    showHardware(5);
    open();
    EXPECT_TRUE(showsNumber(5));

    ASSERT_TRUE(showsOnGpu());
    showHardware(3);
    // Drops earlier lines, so the message awaited below can come only from this resize.
    log.clear();
    window.resize(kWindowSize * 1.25);
    ASSERT_TRUE(waitUntil([&] { return log.contains("render mode: CPU/QPainter"); }));
    // Frame 3 came as a hardware frame, yet it must be available as an image while the CPU path
    // bridges the resize.
    EXPECT_EQ(pictureNumber(renderer.currentImage()), 3);
    EXPECT_TRUE(showsOnGpu());
    EXPECT_TRUE(showsNumber(3));

    player.setNativeRenderSuspended(true);
    showHardware(4);
    EXPECT_TRUE(showsNumber(4));
    player.setNativeRenderSuspended(false);
    EXPECT_TRUE(showsOnGpu());

    player.resetPlayback();
    EXPECT_TRUE(waitUntil([&] { return grab().pixelColor(50, 50) == Qt::black; }));
}

// Where a window manager puts a window where it asks only when it is mapped for the first time, the window
// is made anew, and with it the picture's own window.
TEST_F(Screen, ThePictureShowsAgainOnEachPathInAWindowMadeAnew)
{
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());
    const auto makeAnew = [this] {
        window.hide();
        // destroy() releases the native window but keeps the widgets, so show() has to create a
        // new one and the renderer has to find its way onto it.
        window.windowHandle()->destroy();
        window.show();
    };
    makeAnew();
    EXPECT_TRUE(showsOnGpu());
    EXPECT_TRUE(showsNumber(1)) << "the last picture is shown again";
    showHardware(2);
    EXPECT_TRUE(showsNumber(2));

    player.updateFrame(softwareFrame(testPicture(3)).release());
    ASSERT_TRUE(showsOnCpu());
    makeAnew();
    EXPECT_TRUE(showsOnCpu());
    EXPECT_TRUE(showsNumber(3));
}

TEST_F(Screen, AFailedPresentationIsPaintedAndTheNextFrameRecovers)
{
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());

    // Takes the window away from under the swap chain, which makes the next presentation fail.
    swapChainWindow()->destroy();
    showHardware(2);
    // Checked without waiting: the fallback has already happened when updateFrame returns, and
    // frame 2 is painted rather than lost.
    EXPECT_FALSE(onGpu());
    EXPECT_TRUE(showsNumber(2));
    EXPECT_EQ(log.count("D3D11 failed: IDXGISwapChain::Present hr 0x80000003"), 1);

    showHardware(3);
    EXPECT_TRUE(showsOnGpu());
    EXPECT_TRUE(showsNumber(3));
}

TEST_F(Screen, WhatTheGpuPathRefusesIsPainted)
{
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());

    showHardware(2, AV_PIX_FMT_YUV420P);
    // A second refused frame, so that the count of one below shows the reason is not logged again
    // for the same format.
    showHardware(3, AV_PIX_FMT_YUV420P);
    EXPECT_TRUE(showsNumber(3));
    EXPECT_EQ(log.count("unsupported D3D11 texture format"), 1);

    player.setAttribute(Qt::WA_TranslucentBackground);
    // NV12 is accepted elsewhere in these tests, so here it is the translucent background that
    // forces painting and removes the swap chain window.
    showHardware(4);
    EXPECT_TRUE(showsNumber(4));
    EXPECT_FALSE(onGpu());
    EXPECT_EQ(swapChainWindow(), nullptr);
}

TEST_F(Screen, TheFirstFrameOfANewDecoderOutlivesTheChangeOfDevice)
{
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());

    // Replaces the source of hardware frames, so frame 2 belongs to a different device than the
    // one the renderer has used so far.
    hardware = HardwareFrames();
    showHardware(2);
    player.resetNativeRender();
    // Read right after the reset: the frame must already be held as an image, as no further frame
    // comes to replace it.
    EXPECT_EQ(pictureNumber(renderer.currentImage()), 2);
    EXPECT_TRUE(showsOnGpu());
    EXPECT_TRUE(showsNumber(2));
}

TEST_F(Screen, ClicksPassThroughAndAHeldButtonKeepsTheCpuPath)
{
    struct PressCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a press and 0 for other events; returning false leaves the
            // events to the window.
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
        int presses = 0;
    } counter;
    window.installEventFilter(&counter);
    player.setAttribute(Qt::WA_TransparentForMouseEvents);
    open();
    showHardware(1);
    ASSERT_TRUE(showsOnGpu());

    const QPoint point = screenPosition(&player, {50, 50});
    // The press goes through the X server, so it also has to get past the swap chain's own window,
    // which an event sent inside Qt would bypass.
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "mousedown", "1"});
    ASSERT_TRUE(waitUntil([&] { return counter.presses == 1; }));
    player.resetNativeRender();
    // Here running out of time is the success: for the full 1200 ms the renderer must not return
    // to the GPU while the button is down.
    EXPECT_FALSE(waitUntil([&] { return onGpu(); }, 1200ms));
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(showsOnGpu());
}

TEST(SwapChainBuffers, ShrinkAtOnceAndGrowAfterAPause)
{
    QWidget widget;
    widget.resize(300, 200);
    // Declared before the host, so the device and the widget both outlive the object that uses
    // them.
    platform::GpuDevice device;
    ASSERT_EQ(device.open(), platform::GpuResult::Ok);
    SwapChainHost host(&widget);
    QSignalSpy redraws(&host, &SwapChainHost::redrawNeeded);
    const platform::SwapChain* swapChain = host.acquire(device);
    ASSERT_TRUE(swapChain);

    host.scheduleSwapChainResize({400, 300}, false);
    host.scheduleSwapChainResize({500, 400}, false);
    // Growth is put off: two requests have been made, yet the buffers keep the widget's 300 x 200
    // until redrawNeeded reports that the pause is over.
    EXPECT_EQ(host.acquire(device)->bufferSize(), QSize(300, 200));
    host.scheduleSwapChainResize({500, 400}, false);
    ASSERT_TRUE(waitUntil([&] { return !redraws.isEmpty(); }));
    EXPECT_EQ(host.acquire(device)->bufferSize(), QSize(500, 400));

    // The larger size held for one acquire; the next fits the buffers to the widget again, and
    // shrinking needs no pause.
    EXPECT_EQ(host.acquire(device)->bufferSize(), widget.size());
    EXPECT_EQ(swapChain->window()->size(), widget.size());

    const LogCapture log;
    swapChain->window()->destroy();
    widget.resize(0, 0);
    // An empty widget still gets a 1 x 1 buffer. With its window gone the existing chain cannot be
    // resized, so acquire() has to build a new one, which the log line confirms.
    EXPECT_EQ(host.acquire(device)->bufferSize(), QSize(1, 1));
    EXPECT_TRUE(log.contains("recreate swap chain after ResizeBuffers failure"));
}
