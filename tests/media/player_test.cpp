/*
 * Feeds numbered test pictures to the player widgets and reads the number back from what they
 * paint, so a check can tell which frame is showing. Frames enter directly through updateFrame,
 * whose effect is checked at once, or through enqueueDecodedFrame and a connected decoder, whose
 * effect has to be waited for. Tests on the Player fixture start with a fresh, visible widget of
 * kSmall size. The others cover a player destroyed under a running packet source, and the simpler
 * widget with its screenshots.
 */
#include "core/paths.h"
#include "media/h264_decoder.h"
#include "media/video_decoder.h"
#include "media/video_player_widget.h"
#include "media/video_render_player_widget.h"
#include "media/win_video_render_widget.h"
#include "support/media/test_video.h"
#include "support/support.h"

#include <QDir>
#include <QSignalSpy>

#include <thread>

// Qt's video sink starts GStreamer, which loses a few blocks when it finds no sound server.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:pa_xmalloc";
}

namespace {

// One fifth of 1080 x 1520, so these frames have exactly the shape that the ratio checks below
// expect.
constexpr QSize kSmall(216, 304);

class ScreenReader : public QObject {
    Q_OBJECT
signals:
    void packetRead(QSharedPointer<bytes> packet, int offset);
};

// release() gives up ownership, so the result has to go straight to a player call that takes the
// frame over.
AVFrame* frameNumbered(int number, QSize size = kSmall)
{
    return softwareFrame(testPicture(number, size)).release();
}

class Player : public testing::Test {
protected:
    Player()
    {
        player.resize(kSmall);
        player.show();
    }

    // grab() makes the widget paint into a pixmap there and then, so the answer does not depend on
    // the event loop.
    int shown() { return pictureNumber(player.grab().toImage()); }

    VideoRenderPlayerWidget player;
};

} // namespace

TEST_F(Player, ShowsOnlyTheNewestOfTheFramesThatWaited)
{
    // Frame 1 is twice as large on purpose: had it been rendered, the size would have gone to 432
    // x 608 and then to 216 x 304, giving two signals instead of one.
    QSignalSpy sizes(player.renderWidget(), SIGNAL(frameSizeChanged(QSize)));
    player.enqueueDecodedFrame(frameNumbered(1, kSmall * 2));
    player.enqueueDecodedFrame(nullptr);
    player.enqueueDecodedFrame(frameNumbered(2));
    ASSERT_TRUE(waitUntil([&] { return shown() == 2; }));
    EXPECT_EQ(sizes.size(), 1);
}

TEST_F(Player, AnnouncesTheFirstFrameOfEachStreamAndForgetsTheLast)
{
    QSignalSpy first(&player, &VideoRenderPlayerWidget::firstFrameRendered);
    player.updateFrame(frameNumbered(1));
    player.updateFrame(frameNumbered(2));
    EXPECT_EQ(first.size(), 1);

    player.enqueueDecodedFrame(frameNumbered(3));
    player.prepareForNewStream();
    player.refreshRenderedFrame();
    // Lets a delivery already posted for frame 3 run; without this the checks below could pass
    // just because the frame had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(player.hasRenderedFirstFrame());
    EXPECT_TRUE(player.renderFrameImage(kSmall).isNull());
    EXPECT_EQ(player.grab().toImage().pixelColor(20, 20), QColor(Qt::black));

    player.enqueueDecodedFrame(frameNumbered(4));
    ASSERT_TRUE(waitUntil([&] { return shown() == 4; }));
    EXPECT_EQ(first.size(), 2);
}

TEST_F(Player, ReportsANewShapeExceptInFullScreen)
{
    QSignalSpy changes(&player, &VideoRenderPlayerWidget::aspectRatioChanged);
    player.updateFrame(frameNumbered(1));
    player.setWidgetRotateAngle(180);
    EXPECT_EQ(changes.size(), 0);

    // 450 is 360 + 90, so the picture lies on its side and 216:304 becomes 304:216, which equals
    // 1520:1080. The half turn above keeps the shape and must stay silent.
    player.setWidgetRotateAngle(450);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_NEAR(changes[0][0].toDouble(), 1520.0 / 1080, 1e-6);

    // With the second argument true the ratio itself still follows the rotation; it is the signal
    // that is held back.
    player.setWidgetRotateAngle(0, true);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_NEAR(player.aspectRatio(), 1080.0 / 1520, 1e-6);
}

TEST_F(Player, CatchesUpAfterAPause)
{
    player.updateFrame(frameNumbered(1));
    player.setRenderingPaused(true);
    player.updateFrame(frameNumbered(2));
    EXPECT_EQ(pictureNumber(player.renderFrameImage(kSmall)), 2);

    player.setRenderingPaused(false);
    // Resuming does not repaint by itself: the held frame 2 appears with the refresh that follows.
    EXPECT_EQ(shown(), 1);
    player.refreshRenderedFrame();
    EXPECT_EQ(shown(), 2);
}

TEST_F(Player, PaintsAndMapsByItselfWhileSuspended)
{
    player.setNativeRenderSuspended(true);
    player.resize(kSmall * 2);
    player.updateFrame(frameNumbered(7));
    EXPECT_TRUE(player.renderWidget()->isHidden());
    EXPECT_EQ(shown(), 7);
    EXPECT_FLOAT_EQ(player.mapToVideoPosition(QPointF(kSmall.width(), 0)).x, 0.5);

    // The picture keeps its shape and is centred: 216 of 600 columns, from 192 to 408. Column 10
    // is therefore transparent margin and column 250 lies in the top left quarter.
    const QImage wide = player.renderFrameImage({600, 304});
    EXPECT_EQ(wide.pixelColor(10, 10).alpha(), 0);
    EXPECT_PRED2(looksLike, wide.pixelColor(250, 10), testColorAt({0, 0}));
}

TEST_F(Player, PaintsHardwareFramesWhereThereIsNoOpenGl)
{
    const LogCapture log;
    const HardwareFrames hardware;
    player.setNativeRenderSuspended(false);
    for (const int number : {1, 2, 3}) {
        player.updateFrame(
            hardware.upload(softwareFrame(testPicture(number, kSmall), AV_PIX_FMT_NV12)).release());
        EXPECT_EQ(pictureNumber(player.renderFrameImage(kSmall)), number);
    }
    EXPECT_EQ(shown(), 3);
    // Three hardware frames, yet one failure and one switch in the log: the fallback is not
    // announced again for each frame.
    EXPECT_EQ(log.count("VideoRenderWidget D3D11 failed:"), 1);
    EXPECT_EQ(log.count("switching to CPU render"), 1);
}

TEST_F(Player, ShowsQtVideoFrames)
{
    H264Decoder decoder;
    // updateFrame is overloaded, so the QVideoFrame variant has to be picked by hand. The frame
    // arrives within the decoder call, which is why nothing waits below.
    QObject::connect(&decoder, &H264Decoder::signalFrameReady, &player,
                     qOverload<QSharedPointer<QVideoFrame>>(&VideoRenderPlayerWidget::updateFrame));
    decoder.onH264FrameReady(ScreenEncoder(kSmall).encode(testPicture(9, kSmall)), kScreenDataOffset);
    EXPECT_EQ(shown(), 9);
}

TEST(PlayerLifetime, MayEndWhileTheReaderDeliversPackets)
{
    const QSharedPointer<bytes> packet = ScreenEncoder(kSmall).encode(testPicture(1, kSmall));
    ScreenReader reader;
    // Declared after the packet and the reader, so its destructor stops and joins the thread
    // before either of them goes, also when an ASSERT leaves the test early.
    const std::jthread readerThread([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            emit reader.packetRead(packet, kScreenDataOffset);
            std::this_thread::sleep_for(100us);
        }
    });
    for (int round = 0; round < 10; ++round) {
        VideoRenderPlayerWidget player;
        player.decoder()->connectInput(&reader, &ScreenReader::packetRead);
        ASSERT_TRUE(waitUntil([&] { return player.hasRenderedFirstFrame(); }));
        player.prepareForNewStream();
    }
}

TEST(SimplePlayer, ShowsTurnsAndSavesTheStream)
{
    VideoPlayerWidget player;
    QSignalSpy changes(&player, &VideoPlayerWidget::aspectRatioChanged);
    player.resize(400, 400);
    player.show();
    // No frame has arrived yet, so this must not write a file; the count of one at the end covers
    // it.
    player.onScreenshot();
    player.decoder()->onH264FrameReady(ScreenEncoder(kSmall).encode(testPicture(9, kSmall)),
                                       kScreenDataOffset);

    // 90 comes last because it alone changes the shape, which leaves exactly one
    // aspectRatioChanged to count.
    for (const int angle : {0, 180, 90}) {
        player.setWidgetRotateAngle(angle);
        const QPoint point(120, 120);
        const VideoPosition position = player.mapToVideo(point);
        EXPECT_TRUE(waitUntil([&] {
            // Qt chooses the colour matrix here, so only the hue tells the quadrants apart.
            const QColor seen = player.grab().toImage().pixelColor(point);
            // Hue is a circle, so the difference is folded into -180 to 179: 355 against 5 gives
            // (350 + 540) % 360 - 180 = -10. The saturation test keeps out greys and black, which
            // have no usable hue.
            return seen.saturation() > 128
                   && qAbs((seen.hue() - testColorAt({position.x, position.y}).hue() + 540) % 360 - 180) < 15;
        })) << angle;
    }
    ASSERT_EQ(changes.size(), 1);
    EXPECT_NEAR(player.aspectRatio(), 1520.0 / 1080, 1e-5);

    player.onScreenshot();
    const QFileInfoList files = QDir(screenshotDirectory()).entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The file holds the picture as shown, turned by 90, so another 270 brings it upright for
    // reading the number.
    EXPECT_EQ(pictureNumber(rotatedImage(QImage(files[0].filePath()), 270)), 9);
}

#include "player_test.moc"
