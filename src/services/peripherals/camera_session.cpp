#include "services/peripherals/camera_session.h"

#include "core/config_manager.h"
#include "services/peripherals/camera_formats.h"

#include <QDebug>
#include <QtConcurrentRun>

CameraSession::CameraSession(const CameraRequest& request, const ConfigManager* config)
    : m_request(request)
    , m_config(config)
    , m_pipeline(request.size)
    , m_capture(CameraCapture::create(request))
{
    connect(m_capture.get(), &CameraCapture::opened, this, &CameraSession::prepareEncoder);
    connect(m_capture.get(), &CameraCapture::unavailable, this, &CameraSession::failed);
    connect(m_capture.get(), &CameraCapture::errorOccurred, this, &CameraSession::onCameraError);
    connect(m_capture.get(), &CameraCapture::frameWaiting, this, &CameraSession::onVideoFrame,
            Qt::QueuedConnection);
    m_capture->open();
}

void CameraSession::prepareEncoder(QVideoFrameFormat::PixelFormat cameraFormat)
{
    connect(&m_preparation, &QFutureWatcherBase::finished, this, [=, this] { continueStart(cameraFormat); });
    // The task takes only copies, as it may outlive the session.
    m_preparation.setFuture(QtConcurrent::run([size = m_request.size, fps = m_request.fps, cameraFormat] {
        const auto encoder = std::make_shared<CameraEncoder>();
        return encoder->initEncoder(size, fps, toAVPixelFormat(cameraFormat)) ? encoder : nullptr;
    }));
}

void CameraSession::continueStart(QVideoFrameFormat::PixelFormat cameraFormat)
{
    m_encoder = m_preparation.result();
    if (!m_encoder) {
        qWarning("Failed to initialize H.264 encoder");
        emit failed();
        return;
    }
    qInfo() << "Camera format selected:" << QVideoFrameFormat::pixelFormatToString(cameraFormat)
            << "-> Encoder format:" << pixelFormatName(m_encoder->pixelFormat());
    m_capture->activate();
    qInfo() << "Camera started successfully cameraId:" << m_request.cameraId;
}

void CameraSession::onVideoFrame()
{
    FramePtr picture = copyPicture(m_capture->takeFrame());
    if (!picture || !m_encoder)
        return;
    const int screenAngle = m_config ? m_config->getRotateAngle() : 0;
    picture = m_pipeline.cropFrameToPortraitRatio(std::move(picture), screenAngle);
    for (const CameraEncoder::Packet& packet : m_encoder->encodeFrame(*picture))
        emit h264DataReady(m_request.cid, packet.timestamp, packet.isKey, packet.data);
}

void CameraSession::onCameraError(const QString& message)
{
    qWarning() << "Camera error CID" << m_request.cameraId << ":" << message;
    emit failed();
}
