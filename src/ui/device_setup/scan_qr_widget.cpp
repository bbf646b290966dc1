#include "ui/device_setup/scan_qr_widget.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "device/security/auth_prompts.h"
#include "ui/common/styling.h"
#include "ui/device_setup/picture_chooser.h"
#include "ui/qr_detector/qr_detector.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVideoSink>
#include <QVideoWidget>

using namespace std::chrono_literals;
using platform::CameraFormat;
using platform::CameraPermission;

namespace {

constexpr auto kScanInterval = 500ms;
constexpr auto kCameraSearchInterval = 1000ms;
constexpr QRect kPictureArea(0, 0, 640, 480);

/// Of two formats with the same area, the later.
std::optional<CameraFormat> largestFormat(const QList<CameraFormat>& formats)
{
    const auto area
        = [](const CameraFormat& format) { return format.resolution.width() * format.resolution.height(); };
    std::optional<CameraFormat> largest;
    for (const CameraFormat& format : formats) {
        qInfo() << "camera format size" << format.resolution;
        if (!largest || area(format) >= area(*largest))
            largest = format;
    }
    if (largest)
        qInfo() << "Scan QRcode camera:" << largest->resolution.width() << "*"
                << largest->resolution.height();
    return largest;
}

} // namespace

ScanQRWidget::ScanQRWidget(QWidget* parent)
    : FramelessDialog(parent)
    , m_scan{SeedInputResult::Cancelled, {}}
{
    initUI();
    initConnections();
    requestCameraPermission();
    m_reader.prepare();
}

void ScanQRWidget::initUI()
{
    setObjectName("ScanQRWidget");
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(640, 540);
    // The live picture is a native window, which can be neither rounded nor translucent.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setCard({.radius = 0});

    m_noCameraHint = makeLabel(this, "noCameraHint", "infoText", kPictureArea);
    m_noCameraHint->setAlignment(Qt::AlignCenter);
    m_detectorHint = makeLabel(this, "detectorHint", "infoText", kPictureArea.adjusted(40, 0, -40, 0));
    m_detectorHint->setAlignment(Qt::AlignCenter);
    m_detectorHint->setWordWrap(true);
    m_detectorHint->hide();

    m_backButton = makeButton(this, "backButton", "dashed", {20, 494, 80, 32});
    m_backButton->setIcon(QIcon(":/resources/icon/back_icon.png"));
    m_backButton->setIconSize({20, 20});

    m_albumButton = makeButton(this, "albumButton", "dashed", {540, 494, 80, 32});
    m_albumButton->setIcon(QIcon(":/resources/icon/album_icon.png"));
    m_albumButton->setIconSize({22, 22});

    m_cameraChooser = new QComboBox(this);
    m_cameraChooser->setGeometry(120, 494, 400, 32);
    retranslateUI();
}

void ScanQRWidget::initConnections()
{
    connect(m_backButton, &QPushButton::clicked, this, &ScanQRWidget::closeWidget);
    connect(m_albumButton, &QPushButton::clicked, this, &ScanQRWidget::choiseImage);
    connect(m_cameraChooser, &QComboBox::activated, this, &ScanQRWidget::choiseCameraDevice);
    connect(&m_scanTimer, &QTimer::timeout, this, &ScanQRWidget::checkQR);
    connect(&m_retryTimer, &QTimer::timeout, this, &ScanQRWidget::initCameraDevice);
    connect(&m_reader, &QrKeyReader::finished, this, &ScanQRWidget::onReading);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &ScanQRWidget::retranslateUI);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &ScanQRWidget::closeWidget);
}

void ScanQRWidget::retranslateUI()
{
    m_noCameraHint->setText(tr("没有可用的相机，请从相册选择二维码图片"));
    m_detectorHint->setText(detectorHintText());
    m_albumButton->setText(tr("相册"));
    m_cameraChooser->setPlaceholderText(tr("切换相机"));
}

QString ScanQRWidget::detectorHintText() const
{
    switch (m_detector) {
    case platform::ModuleState::OfAnotherBuild:
        return tr("Tarnix 已更新，需重新启动后才能扫描二维码。\n请返回并输入产品密钥。");
    case platform::ModuleState::Damaged:
        return tr("Tarnix 的安装已损坏（%1），请重新安装 Tarnix。\n现在请返回并输入产品密钥。")
            .arg(platform::ProgramModule::fileName(kQrDetectorModule));
    case platform::ModuleState::Usable:
    case platform::ModuleState::Missing:
        break;
    }
    return tr("二维码识别不可用。\n请返回并输入产品密钥。");
}

ScanResult ScanQRWidget::execScan()
{
    const QPointer self(this);
    exec();
    return self ? std::move(m_scan) : ScanResult{SeedInputResult::Cancelled, {}};
}

void ScanQRWidget::closeWidget()
{
    finish(SeedInputResult::Cancelled);
}

void ScanQRWidget::finish(int result, const QString& text)
{
    m_scan = {result, text};
    done(result == SeedInputResult::KeyGiven ? Accepted : Rejected);
}

void ScanQRWidget::done(int dialogResult)
{
    releaseCamera();
    QDialog::done(dialogResult);
}

void ScanQRWidget::releaseCamera()
{
    m_released = true;
    m_retryTimer.stop();
    m_reader.cancel();
    stopCamera();
}

void ScanQRWidget::requestCameraPermission()
{
    const CameraPermission permission = platform::cameraSource().permission();
    if (permission != CameraPermission::Undetermined) {
        onPermission(permission == CameraPermission::Granted);
        return;
    }
    qInfo("Requesting camera permission");
    platform::cameraSource().requestPermission(this, [this](bool granted) { onPermission(granted); });
}

void ScanQRWidget::onPermission(bool granted)
{
    if (m_released)
        return;
    if (granted) {
        initCameraDevice();
        return;
    }
    qWarning("Camera permission denied");
    m_scan.result = SeedInputResult::CameraDenied;
}

void ScanQRWidget::initCameraDevice()
{
    m_cameras = platform::cameraSource().cameras();
    m_cameraChooser->clear();
    for (const platform::CameraInfo& camera : std::as_const(m_cameras))
        m_cameraChooser->addItem(camera.description);

    if (m_cameras.isEmpty())
        lookForCamera();
    else
        startCamera(0, largestFormat(m_cameras.front().formats));
}

void ScanQRWidget::lookForCamera()
{
    if (!std::exchange(m_saidNoCamera, true))
        qWarning("No camera devices found");
    m_scan.result = SeedInputResult::NoCamera;
    m_retryTimer.start(kCameraSearchInterval);
}

void ScanQRWidget::choiseCameraDevice(int index)
{
    if (!m_released && index != m_cameraIndex && index >= 0 && index < m_cameras.size())
        startCamera(index, std::nullopt);
}

void ScanQRWidget::startCamera(int index, const std::optional<CameraFormat>& format)
{
    stopCamera();
    m_cameraIndex = index;
    m_camera = platform::cameraSource().open(m_cameras[index], format);
    if (!m_camera) {
        lookForCamera();
        return;
    }

    m_scan.result = SeedInputResult::Cancelled;
    m_retryTimer.stop();
    m_saidNoCamera = false;
    m_noCameraHint->hide();
    connect(m_camera.get(), &platform::Camera::frameReady, this, &ScanQRWidget::handleFrame);
    connect(m_camera.get(), &platform::Camera::errorOccurred, this, [this](const QString& message) {
        qWarning() << "Camera error:" << message;
        m_noCameraHint->show();
    });
    m_scanTimer.start(kScanInterval);
    m_camera->setActive(true);
}

void ScanQRWidget::stopCamera()
{
    m_scanTimer.stop();
    m_lastFrame = {};
    delete std::exchange(m_videoView, nullptr);
    m_camera.reset();
    m_noCameraHint->show();
}

void ScanQRWidget::handleFrame(const QVideoFrame& frame)
{
    if (!m_camera) // queued before the camera was closed
        return;
    if (!m_videoView) {
        m_videoView = new QVideoWidget(this);
        m_videoView->setGeometry(kPictureArea);
        m_videoView->show();
    }
    m_videoView->videoSink()->setVideoFrame(frame);
    m_lastFrame = frame;
}

void ScanQRWidget::checkQR()
{
    if (m_readingFile || m_reader.isBusy() || !m_lastFrame.isValid() || m_lastFrame.size().isEmpty())
        return;
    if (const QImage picture = std::exchange(m_lastFrame, {}).toImage(); !picture.isNull())
        m_reader.readFrame(picture);
}

void ScanQRWidget::choiseImage()
{
    m_readingFile = true;
    m_reader.cancel();

    const QPointer self(this);
    const QString path
        = choosePicture(this, tr("选择二维码图片"),
                        tr("二维码图片 (*.png *.jpg *.jpeg *.svg *.webp *.tif *tiff);;二维码图片 (*);"));
    if (!self)
        return;
    m_readingFile = !path.isEmpty();
    if (m_readingFile)
        m_reader.readFile(path);
}

void ScanQRWidget::onReading(const QrReading& reading)
{
    if (reading.detector != platform::ModuleState::Usable)
        showDetectorUnavailable(reading.detector);
    else if (!reading.key.empty())
        finish(SeedInputResult::KeyGiven, reading.hexKey());
    else if (m_readingFile)
        finish(reading.pictureLoaded ? SeedInputResult::NoCodeInImage : SeedInputResult::ImageNotLoadable);
}

/// No picture would ever yield a key, so the camera goes off and the user is sent back to the key field.
void ScanQRWidget::showDetectorUnavailable(platform::ModuleState detector)
{
    m_detector = detector;
    m_readingFile = false;
    releaseCamera();
    m_noCameraHint->hide();
    m_albumButton->setEnabled(false);
    m_cameraChooser->setEnabled(false);
    retranslateUI();
    m_detectorHint->show();
}
