#pragma once

#include "services/peripherals/camera_capture.h"
#include "services/peripherals/camera_encoder.h"

#include <QFutureWatcher>

class ConfigManager;

/// One stream to the device, from the request on: it has the camera opened, an encoder prepared on the
/// global pool, and then shapes and encodes the frames on its own thread. Destroying it at any stage
/// switches the camera off, and waits for nothing.
class CameraSession : public QObject {
    Q_OBJECT

public:
    /// Without `config` the screen counts as upright.
    CameraSession(const CameraRequest& request, const ConfigManager* config);

    bool isRunning() const { return m_encoder != nullptr; }
    /// Outlives the session until the camera is free.
    const QObject* capture() const { return m_capture.get(); }

signals:
    void h264DataReady(int32_t cid, quint64 timestamp, uint32_t flag, const QByteArray& h264Data);
    /// No more packets will come. The reason has been logged.
    void failed();

private:
    using EncoderPtr = std::shared_ptr<CameraEncoder>;

    void prepareEncoder(QVideoFrameFormat::PixelFormat cameraFormat);
    void continueStart(QVideoFrameFormat::PixelFormat cameraFormat);
    void onVideoFrame();
    void onCameraError(const QString& message);

    const CameraRequest m_request;
    const ConfigManager* const m_config;
    FramePipeline m_pipeline;
    QFutureWatcher<EncoderPtr> m_preparation;
    EncoderPtr m_encoder;
    const CameraCapture::Owner m_capture;
};
