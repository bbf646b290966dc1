#pragma once

#include "platform/camera/camera_source.h"
#include "ui/common/frameless.h"
#include "ui/device_setup/qr_key_reader.h"

#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;
class QVideoWidget;

struct ScanResult {
    int result;   ///< A SeedInputResult::Code other than KeyEmpty.
    QString text; ///< The key in upper-case hexadecimal.
};

/// Reads a product key from a QR code in front of a camera or in a picture file. It starts the
/// camera when it is constructed, and serves one scan.
class ScanQRWidget : public FramelessDialog {
    Q_OBJECT

public:
    explicit ScanQRWidget(QWidget* parent = nullptr);

    ScanResult execScan();

    /// Ends all scanning for good.
    void releaseCamera();

public slots:
    void closeWidget();
    void done(int dialogResult) override;
    void retranslateUI();

private slots:
    void initCameraDevice();
    void handleFrame(const QVideoFrame& frame);
    void checkQR();
    void choiseImage();
    void choiseCameraDevice(int index);

private:
    void initUI();
    void initConnections();
    void requestCameraPermission();
    void onPermission(bool granted);
    void startCamera(int index, const std::optional<platform::CameraFormat>& format);
    void stopCamera();
    void lookForCamera();
    void onReading(const QrReading& reading);
    void showDetectorUnavailable(platform::ModuleState detector);
    QString detectorHintText() const;
    void finish(int result, const QString& text = {});

    ScanResult m_scan;
    bool m_released = false;
    bool m_saidNoCamera = false; ///< The search goes on every second; the log hears of it once.
    bool m_readingFile = false;  ///< Camera frames are not scanned meanwhile.
    platform::ModuleState m_detector = platform::ModuleState::Usable;

    QLabel* m_noCameraHint = nullptr;
    QLabel* m_detectorHint = nullptr;    ///< Says why no code can be read, where that is so.
    QVideoWidget* m_videoView = nullptr; ///< Created for the first frame.
    QPushButton* m_backButton = nullptr;
    QPushButton* m_albumButton = nullptr;
    QComboBox* m_cameraChooser = nullptr;

    QList<platform::CameraInfo> m_cameras;
    int m_cameraIndex = 0;
    std::unique_ptr<platform::Camera> m_camera;
    QVideoFrame m_lastFrame;
    QrKeyReader m_reader;
    QTimer m_scanTimer;
    QTimer m_retryTimer;
};
