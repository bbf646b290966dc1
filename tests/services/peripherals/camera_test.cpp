#include "binder/vbinder.h"
#include "services/peripherals/camera_formats.h"
#include "services/peripherals/camera_service.h"
#include "support/binder/stick_binder.h"
#include "support/camera/fake_cameras.h"
#include "support/media/test_video.h"
#include "support/session/running_session.h"
#include "support/support.h"

#include <QDateTime>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <cstring>

using Pixels = QVideoFrameFormat;

namespace {

enum Function { QueryCamInfo = 1, StartCam, StopCam };
constexpr QSize kSensor(640, 480);
constexpr int kImageFormat = 35;

/// Red and green above blue and yellow, between black borders that a portrait strip leaves out.
QImage scene()
{
    QImage image(kSensor, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(100, 0, 220, 240, Qt::red);
    painter.fillRect(320, 0, 220, 240, Qt::green);
    painter.fillRect(100, 240, 220, 240, Qt::blue);
    painter.fillRect(320, 240, 220, 240, Qt::yellow);
    return image;
}

QVideoFrame sceneIn(Pixels::PixelFormat format)
{
    const FramePtr source = softwareFrame(scene(), toAVPixelFormat(format), AVCOL_SPC_BT470BG);
    QVideoFrame frame(Pixels(kSensor, format));
    frame.map(QVideoFrame::WriteOnly);
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        const int stride = frame.bytesPerLine(plane);
        for (int y = 0; y < frame.mappedBytes(plane) / stride; ++y)
            std::memcpy(frame.bits(plane) + y * stride, source->data[plane] + y * source->linesize[plane],
                        stride);
    }
    frame.unmap();
    return frame;
}

/// The initials of the colours at the left edge and in the four quadrants, as "k:rgby".
QString coloursOf(const QImage& image)
{
    const auto initial = [&](double x, double y) {
        const QColor colour = image.pixelColor(int(x * image.width()), int(y * image.height()));
        return "krgybmcw"[(colour.red() > 128) + 2 * (colour.green() > 128) + 4 * (colour.blue() > 128)];
    };
    return QString::asprintf("%c:%c%c%c%c", initial(0.02, 0.02), initial(0.3, 0.3), initial(0.7, 0.3),
                             initial(0.3, 0.7), initial(0.7, 0.7));
}

class LentCamera : public testing::TestWithParam<Pixels::PixelFormat> {};

TEST_P(LentCamera, ReachesTheStickTurnedAsItsScreenAsks)
{
    FakeCameras cameras;
    const RunningSession session;
    const StickBinder ctrl(session.stick, "cameraService");
    ASSERT_TRUE(waitUntil([&] { return ctrl.isHandedOver(); }));
    EXPECT_FALSE(ctrl.call(QueryCamInfo).ok()) << "without a camera";
    cameras.plugIn("Front", {{kSensor, GetParam(), 5, 30}});
    EXPECT_TRUE(ctrl.call(QueryCamInfo).value().toByteArray().contains(R"("cameraName":"Front")"));

    ctrl.call(StartCam, 7, "0", 320, 240, 30, kImageFormat);
    ASSERT_TRUE(waitUntil([&] { return cameras.opened && cameras.opened->active; }));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QList<QJsonObject> packets;
    for (const int angle : {0, 90, 270}) {
        session.stick.control("rotate", {{"angle", angle}});
        ASSERT_TRUE(waitUntil([&] { return session.config()->getRotateAngle() == angle; }));
        emit cameras.opened->frameReady(sceneIn(GetParam()));
        const qsizetype before = packets.size();
        ASSERT_TRUE(waitUntil([&] { return (packets = session.stick.events("camera")).size() > before; }));
    }
    EXPECT_TRUE(packets[0]["key"].toBool());
    EXPECT_FALSE(packets[1]["key"].toBool());
    EXPECT_GE(packets[0]["time"].toInteger(), start);

    const QString stream = session.stick.stateFolder() + "/camera/7.h264";
    EXPECT_EQ(
        run("ffprobe", {"-v", "error", "-show_entries", "stream=profile,width,height", "-of", "csv", stream})
            .output.trimmed(),
        "stream,Constrained Baseline,320,240");
    const QByteArray pixels
        = run("ffmpeg", {"-v", "error", "-i", stream, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}).output;
    ASSERT_EQ(pixels.size(), 3 * 320 * 240 * 3);
    const QImage film(reinterpret_cast<const uchar*>(pixels.data()), 320, 3 * 240, QImage::Format_RGB888);
    EXPECT_EQ(coloursOf(film.copy(0, 0, 320, 240)), "g:gyrb");
    EXPECT_EQ(coloursOf(film.copy(0, 240, 320, 240)), "k:ybgr");
    EXPECT_EQ(coloursOf(film.copy(0, 480, 320, 240)), "k:rgby");

    session.stick.pull();
    EXPECT_TRUE(waitUntil([&] { return !cameras.opened; })) << "the camera is let go with the stick";
}

INSTANTIATE_TEST_SUITE_P(Formats, LentCamera, testing::Values(Pixels::Format_NV12, Pixels::Format_YUYV));

class CameraSessions : public testing::Test {
protected:
    CameraSessions()
    {
        cameras.plugIn("Front", {{kSensor, Pixels::Format_NV12}});
        cameras.plugIn("Back", {{kSensor, Pixels::Format_NV12}});
    }

    ~CameraSessions() override
    {
        ctrl.reset();
        EXPECT_TRUE(waitUntil([&] { return !cameras.opened; }));
    }

    QPointer<FakeCamera> start(int cid, const QString& id, QSize size = {320, 240}, int fps = 30)
    {
        const FakeCamera* before = cameras.opened;
        ctrl->startCam(cid, id, size.width(), size.height(), fps, kImageFormat);
        if (!waitUntil([&] { return cameras.opened && cameras.opened != before && cameras.opened->active; }))
            throw std::runtime_error("the camera did not start");
        return cameras.opened;
    }

    bool logs(const QString& text, int count = 1) const
    {
        return waitUntil([&] { return log.count(text) == count; });
    }

    LogCapture log;
    FakeCameras cameras;
    QSharedPointer<ICamCtrl> ctrl = makeBinderObject<ICamCtrl>(VBinder::create(), nullptr);
    QSignalSpy packets{ctrl.data(), &ICamCtrl::h264DataReady};
};

TEST_F(CameraSessions, AStopOrTheEndDuringThePreparationLeavesTheCameraOff)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(1);
    for (const bool ends : {false, true}) {
        QSemaphore gate;
        pool.start([&] { gate.acquire(); });
        ctrl->startCam(1, "0", 320, 240, 30, kImageFormat);
        EXPECT_TRUE(waitUntil([&] { return !cameras.opened.isNull(); }));
        QCoreApplication::processEvents();
        if (ends)
            ctrl.reset();
        else
            ctrl->stopCam("0");
        gate.release();
        EXPECT_TRUE(waitUntil([&] { return !cameras.opened; }));
        pool.waitForDone();
    }
    EXPECT_FALSE(log.contains("Camera started successfully"));
}

TEST_F(CameraSessions, EachCameraKeepsItsSizeAndOnlyItsNewestFrame)
{
    const QPointer front = start(1, "0", {321, 241}, 0);
    const QPointer back = start(2, "1", {640, 360});
    ctrl->startCam(3, "0", 640, 480, 30, kImageFormat);
    ASSERT_TRUE(logs("Camera session exists for cameraId:"));

    for (FakeCamera* camera : {front, front, front, back})
        camera->film(scene());
    ASSERT_TRUE(waitUntil([&] { return !packets.isEmpty() && packets.last()[0] == 2; }));
    ASSERT_EQ(packets.size(), 2);
    const auto sizeIn = [](const QVariantList& packet) {
        return run("ffprobe",
                   {"-v", "error", "-show_entries", "stream=width,height", "-of", "csv", "-f", "h264", "-"},
                   packet[3].toByteArray())
            .output.trimmed();
    };
    EXPECT_EQ(sizeIn(packets[0]), "stream,320,240");
    EXPECT_EQ(sizeIn(packets[1]), "stream,640,360");

    ctrl->stopCam("");
    EXPECT_TRUE(logs("Camera stopped successfully"));
    EXPECT_FALSE(front);
    EXPECT_TRUE(back && back->active);
}

TEST_F(CameraSessions, AStartRightAfterAStopWaitsUntilTheCameraIsFree)
{
    const QPointer first = start(1, "0");
    ctrl->stopCam("0");
    start(2, "0", {640, 480});
    EXPECT_FALSE(first);
}

TEST_F(CameraSessions, RefusesUnknownCamerasAndAbsurdSizes)
{
    for (const QSize size : {QSize(0, 240), QSize(320, -240), QSize(100'000, 100'000)})
        ctrl->startCam(1, "0", size.width(), size.height(), 30, kImageFormat);
    for (const char* id : {"2", "-1", "4294967296"})
        ctrl->startCam(1, id, 320, 240, 30, kImageFormat);
    EXPECT_TRUE(logs("No cameras available", 3));
    EXPECT_FALSE(cameras.opened);
}

TEST_F(CameraSessions, StartsAgainAfterARefusalAndAfterAnError)
{
    cameras.currentPermission = platform::CameraPermission::Denied;
    ctrl->startCam(1, "0", 320, 240, 30, kImageFormat);
    ASSERT_TRUE(logs("Camera permission denied"));
    QCoreApplication::processEvents();

    cameras.currentPermission = platform::CameraPermission::Undetermined;
    const QPointer camera = start(1, "0");
    emit camera->errorOccurred("unplugged");
    ASSERT_TRUE(waitUntil([&] { return !camera; }));
    start(2, "0");
}

} // namespace
