#include "core/app_signals.h"
#include "core/paths.h"
#include "media/capture_files.h"
#include "media/video_decoder.h"
#include "media/video_render_player_widget.h"
#include "support/media/test_video.h"
#include "support/support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

namespace {

constexpr QSize kSmall(216, 304);
constexpr int kPastToggleDebounceMs = 350;
constexpr int kPastScreenshotDebounceMs = 900;

QStringList filesIn(const QString& folder)
{
    QStringList paths;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        paths.append(file.filePath());
    return paths;
}

QString workingFolder()
{
    return QFileInfo(makeRecordingWorkingPath("any.mp4")).path();
}

QJsonObject probe(const QString& file)
{
    const RunResult result
        = run("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-of", "json", file});
    EXPECT_EQ(result.errors, "");
    return QJsonDocument::fromJson(result.output)["streams"][0].toObject();
}

QList<QImage> decodeAll(const QString& file, QSize size)
{
    const RunResult result = run("ffmpeg", {"-v", "error", "-i", file, "-vsync", "passthrough", "-f",
                                            "rawvideo", "-pix_fmt", "rgba", "-"});
    EXPECT_EQ(result.errors, "");
    QList<QImage> images;
    const qsizetype imageBytes = qsizetype(size.width()) * size.height() * 4;
    for (qsizetype offset = 0; offset + imageBytes <= result.output.size(); offset += imageBytes) {
        const auto* pixels = reinterpret_cast<const uchar*>(result.output.constData() + offset);
        images.append(QImage(pixels, size.width(), size.height(), QImage::Format_RGBA8888).copy());
    }
    return images;
}

class Capture : public testing::Test {
protected:
    void show(int number) { player->updateFrame(softwareFrame(testPicture(number, kSmall)).release()); }

    [[nodiscard]] bool waitForNotices(int count)
    {
        return waitUntil([&] { return notices.size() >= count; });
    }

    [[nodiscard]] bool startRecording()
    {
        states.clear();
        player->onScreenRecording();
        return waitUntil([&] { return !states.isEmpty(); }) && states.last()[0].toBool();
    }

    /// Keeps the decoder's thread busy until the result is released.
    std::shared_ptr<QSemaphore> holdDecoder()
    {
        const auto gate = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(player->decoder(), [gate] { gate->tryAcquire(1, int(kPatience.count())); });
        return gate;
    }

    /// Lets at least `count` heartbeats reach the encoder, however slow the machine is.
    void recordBeats(int count)
    {
        for (int beat = 0; beat < count; ++beat) {
            QMetaObject::invokeMethod(
                player->decoder(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QTest::qWait(40);
        }
    }

    std::optional<VideoRenderPlayerWidget> player{std::in_place};
    QSignalSpy notices{&AppSignals::instance(), &AppSignals::noticeRequested};
    QSignalSpy states{&*player, &VideoRenderPlayerWidget::sigUpdateScreenRecordState};
    LogCapture log;
};

} // namespace

TEST_F(Capture, AScreenshotTakesTheNextFrameAsDisplayed)
{
    show(1);
    player->setWidgetRotateAngle(90);
    player->onScreenshot();
    show(2);
    player->onScreenshot(); // a double click
    show(3);
    ASSERT_TRUE(waitForNotices(1));

    const QStringList files = filesIn(screenshotDirectory());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].contains(QRegularExpression(R"(/Tarnix/Tarnix_\d{8}_\d{6}_\d{3}\.png$)")));
    EXPECT_EQ(notices[0][1].toString(), "Screenshot saved:\n" + files[0]);
    const QImage saved(files[0]);
    EXPECT_EQ(saved.size(), kSmall.transposed());
    EXPECT_EQ(pictureNumber(rotatedImage(saved, 270)), 2);
}

TEST_F(Capture, AScreenshotOfAStillScreenTakesTheLastFrame)
{
    show(1);
    player->onScreenshot();
    ASSERT_TRUE(waitForNotices(1));
    show(2);
    QTest::qWait(kPastScreenshotDebounceMs);
    player->onScreenshot();
    ASSERT_TRUE(waitForNotices(2));

    const QStringList files = filesIn(screenshotDirectory());
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(pictureNumber(QImage(files[0])), 1);
    EXPECT_EQ(pictureNumber(QImage(files[1])), 2);
    EXPECT_EQ(log.count("using last decoded frame"), 2);
}

TEST_F(Capture, AScreenshotThatCannotBeWrittenIsNotAnnounced)
{
    show(1);
    player->onScreenshot();
    ASSERT_TRUE(QDir(screenshotDirectory()).removeRecursively());
    show(2);
    ASSERT_TRUE(waitUntil([&] { return log.contains("save png failed:"); }));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(Capture, NothingIsCapturedBeforeTheFirstFrame)
{
    player->onScreenshot();
    EXPECT_FALSE(startRecording());
    EXPECT_TRUE(log.contains("screenshot ignored: first video frame is not ready"));
    EXPECT_TRUE(log.contains("screen recording start ignored: first video frame is not ready"));
}

TEST_F(Capture, ARecordingFollowsTheScreenInRealTime)
{
    show(1);
    QElapsedTimer sinceRequest, sinceStart;
    sinceRequest.start();
    ASSERT_TRUE(startRecording());
    sinceStart.start();
    EXPECT_EQ(QFileInfo(workingFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    recordBeats(20);
    show(2);
    player->setWidgetRotateAngle(90);
    recordBeats(20);
    const double atLeast = sinceStart.elapsed() / 1000.0;
    recordBeats(2);
    player->onScreenRecording();
    ASSERT_TRUE(waitForNotices(1));
    const double atMost = sinceRequest.elapsed() / 1000.0;

    const QStringList files = filesIn(recordingDirectory());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(notices[0][1].toString(), "Screen recording saved:\n" + files[0]);
    EXPECT_TRUE(filesIn(workingFolder()).isEmpty());
    EXPECT_FALSE(states.last()[0].toBool());

    const QJsonObject stream = probe(files[0]);
    const double duration = stream["duration"].toString().toDouble();
    const int frameCount = stream["nb_read_frames"].toString().toInt();
    EXPECT_EQ(stream["codec_name"].toString(), "h264");
    EXPECT_EQ(stream["color_space"].toString(), "bt709");
    EXPECT_GE(duration, atLeast - 0.1);
    EXPECT_LE(duration, atMost + 0.2);
    EXPECT_GE(frameCount, 36);
    EXPECT_LE(frameCount, 31 * duration);

    const QList<QImage> frames = decodeAll(files[0], kSmall.transposed());
    ASSERT_EQ(frames.size(), frameCount);
    EXPECT_PRED2(looksLike, frames.first().pixelColor(20, 100), Qt::black);
    EXPECT_PRED2(looksLike, frames.first().pixelColor(110, 40), testColorAt({0, 0}));
    EXPECT_PRED2(looksLike, frames.last().pixelColor(20, 20), testColorAt({0, 1}));
    EXPECT_EQ(pictureNumber(rotatedImage(frames.last(), 270)), 2);
}

TEST_F(Capture, ARecordingSurvivesTheEndOfItsWindow)
{
    show(1);
    ASSERT_TRUE(startRecording());
    recordBeats(5);
    player.reset();

    const QStringList files = filesIn(recordingDirectory());
    ASSERT_EQ(files.size(), 1);
    EXPECT_GE(probe(files[0])["nb_read_frames"].toString().toInt(), 3);
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(Capture, TogglesThatOutrunTheEncoderAreAllHonoured)
{
    show(1);
    auto gate = holdDecoder();
    player->onScreenRecording();
    QTest::qWait(kPastToggleDebounceMs);
    player->onScreenRecording(); // off, while starting
    gate->release();
    ASSERT_TRUE(waitForNotices(1));

    QTest::qWait(kPastToggleDebounceMs);
    ASSERT_TRUE(startRecording());
    gate = holdDecoder();
    player->stopScreenRecording();
    QTest::qWait(kPastToggleDebounceMs);
    player->onScreenRecording(); // on, while stopping
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2 && states.last()[0].toBool(); }));

    player->stopScreenRecordingSynchronously();
    const QStringList files = filesIn(recordingDirectory());
    EXPECT_EQ(files.size(), 3);
    for (const QString& file : files)
        EXPECT_GE(probe(file)["nb_read_frames"].toString().toInt(), 1);
}

TEST_F(Capture, ASecondStopDoesNotHideThatTheFirstFailed)
{
    show(1);
    ASSERT_TRUE(startRecording());

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit fullDisk{1, limit.rlim_max};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &fullDisk);
    player->stopScreenRecording();
    player->stopScreenRecordingSynchronously();
    setrlimit(RLIMIT_FSIZE, &limit);
    QCoreApplication::processEvents();

    EXPECT_EQ(log.count("stop screen recording failed:"), 1);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(filesIn(recordingDirectory()).isEmpty());
    EXPECT_EQ(filesIn(workingFolder()).size(), 1);
}

TEST_F(Capture, ARecordingThatCannotStartResetsTheButton)
{
    show(1);
    const QString folder = workingFolder();
    const auto gate = holdDecoder();
    player->onScreenRecording();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !states.isEmpty(); }));
    EXPECT_FALSE(states.last()[0].toBool());
    EXPECT_TRUE(log.contains("open recording file failed:"));

    QTest::qWait(kPastToggleDebounceMs);
    ASSERT_TRUE(QDir().rmdir(workingFolder()) && QFile::link(makeTempFolder(), folder));
    EXPECT_FALSE(startRecording()) << "somebody else could have planted the link";

    QTest::qWait(kPastToggleDebounceMs);
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(startRecording());
}
