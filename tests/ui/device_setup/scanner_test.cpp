/*
 * Runs the scanner widget against fake cameras and checks which camera and format it opens, what
 * it reads and which result it gives without a picture. A timer in the fixture plays the camera:
 * it sends `view` to whatever camera is open at that moment. A test therefore controls when a code
 * becomes visible by setting `view`, often from an onModal() handler that runs while execScan()
 * blocks.
 */
#include "device/security/auth_prompts.h"
#include "qr_fixtures.h"
#include "support/camera/fake_cameras.h"
#include "support/desktop.h"
#include "support/log_capture.h"
#include "support/widgets/widget_checks.h"
#include "ui/device_setup/scan_qr_widget.h"

#include <QComboBox>
#include <QPushButton>

using platform::CameraFormat;
using platform::CameraPermission;

namespace {

class Scanner : public testing::Test {
protected:
    // The timer works on the event loop, so frames keep coming during a blocking scan. A null view
    // means a camera that delivers nothing.
    Scanner()
    {
        QObject::connect(&shutter, &QTimer::timeout, &shutter, [this] {
            if (cameras.opened && !view.isNull())
                cameras.opened->film(view);
        });
        shutter.start(200ms);
    }

    FakeCameras cameras;
    QImage view;
    QTimer shutter;
};

} // namespace

TEST_F(Scanner, ReadsTheKeyFromTheLargestFormatOfACameraPluggedInLater)
{
    const CameraFormat best{{1280, 720}, QVideoFrameFormat::Format_YUYV};
    ScanQRWidget scanner;
    onModal<ScanQRWidget>([&](QWidget&) {
        // Two of the formats share the largest size; of these, YUYV is to win over NV12.
        cameras.plugIn("Webcam", {{{1280, 720}, QVideoFrameFormat::Format_NV12}, best, {{640, 480}}});
        ASSERT_TRUE(waitUntil([&] { return cameras.opened; }));
        EXPECT_EQ(cameras.opened->format, best);
        // Set last, because reading the key ends the scan and closes the camera that was just
        // checked.
        view = cameraView(QByteArray::fromHex("abcd01ff").toBase64());
    });

    const ScanResult scan = scanner.execScan();
    EXPECT_EQ(scan.result, SeedInputResult::KeyGiven);
    EXPECT_EQ(scan.text, "ABCD01FF");
    EXPECT_FALSE(cameras.opened);
}

TEST_F(Scanner, ShowsThePictureOfTheChosenCamera)
{
    useApplicationStyle();
    cameras.plugIn("Front");
    cameras.plugIn("Back");
    ScanQRWidget scanner;
    ASSERT_TRUE(showAndActivate(scanner));
    const QPointer front = cameras.opened;

    // Choosing the camera already in use must not reopen it. The QPointer shows this, as it turns
    // null when the camera object is deleted.
    emit child<QComboBox>(scanner)->activated(0);
    EXPECT_TRUE(front);
    emit child<QComboBox>(scanner)->activated(1);
    EXPECT_FALSE(front);
    EXPECT_EQ(cameras.opened->id, "Back");

    view = QImage(640, 480, QImage::Format_RGB32);
    view.fill(Qt::green);
    cameras.opened->film(view); // the first frame starts the media backend, which can take long
    EXPECT_TRUE(waitUntil([&] {
        return grabScreen().pixelColor(screenPosition(&scanner, {320, 100})) == Qt::green;
    }));
}

TEST_F(Scanner, ReportsWhyItHasNoPictureUnlessTheUserGoesBack)
{
    const auto resultAfter = [&](CameraPermission permission, std::function<void(ScanQRWidget&)> act) {
        cameras.currentPermission = permission;
        onModal(std::move(act));
        return ScanQRWidget().execScan().result;
    };
    const auto close = [](QWidget& scanner) { scanner.close(); };
    const auto goBack = [](QWidget& scanner) { child<QPushButton>(scanner, "backButton")->click(); };

    // An undetermined permission is asked for and refused here, which ends like a denial. With
    // permission but nothing plugged in the result is NoCamera, and going back gives Cancelled
    // even after a denial.
    cameras.grantsWhenAsked = false;
    EXPECT_EQ(resultAfter(CameraPermission::Granted, close), SeedInputResult::NoCamera);
    EXPECT_EQ(resultAfter(CameraPermission::Denied, close), SeedInputResult::CameraDenied);
    EXPECT_EQ(resultAfter(CameraPermission::Undetermined, close), SeedInputResult::CameraDenied);
    EXPECT_EQ(resultAfter(CameraPermission::Denied, goBack), SeedInputResult::Cancelled);
}

TEST_F(Scanner, SaysOnceThatItHasNoCameraWhileItLooksForOne)
{
    const LogCapture log;
    ScanQRWidget scanner;
    onModal<ScanQRWidget>([&](QWidget&) {
        // Three searches give a repeated message the chance to appear before it is counted.
        ASSERT_TRUE(waitUntil([&] { return cameras.searches >= 3; }));
        EXPECT_EQ(log.count("No camera devices found"), 1);
        cameras.plugIn("Webcam");
        view = cameraView("q80B");
    });
    EXPECT_EQ(scanner.execScan().text, "ABCD01");
}

TEST_F(Scanner, GoesOnScanningAfterTheGalleryIsCancelled)
{
    cameras.plugIn("Webcam");
    ScanQRWidget scanner;
    onModal<ScanQRWidget>([&](QWidget&) {
        chooseFile({});
        child<QPushButton>(scanner, "albumButton")->click();
        // The view is null until the gallery has been cancelled, so the key can only come from
        // scanning that went on afterwards.
        view = cameraView("q80B");
    });
    EXPECT_EQ(scanner.execScan().text, "ABCD01");
}

TEST(SystemCameras, RefuseToOpenOneThatIsNotThere)
{
    // No FakeCameras exists in this test, so the platform's own source answers.
    EXPECT_EQ(platform::cameraSource().open({"no such camera", {}, false, {}}, std::nullopt), nullptr);
}
