#include "services/peripherals/camera_service.h"

#include "binder/vbinder.h"
#include "services/peripherals/camera_formats.h"
#include "services/peripherals/camera_session.h"

#include <QDebug>
#include <QPointer>

namespace {

constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 4096;
constexpr int kUsualFps = 30;

bool isSensibleSide(int pixels)
{
    return pixels >= kSmallestSide && pixels <= kLargestSide;
}

} // namespace

const InterfaceTable ICamCtrl::kTable{
    .descriptor = "com.varnel.vorda.camera.ICamCtrl",
    .revision = ReferenceRevision{.number = 1, .sinceBusinessVersion = 14},
    .order = CallOrder::Arrival,
    .functions = {
        {1, &ICamCtrl::queryCamInfo},
        {2, &ICamCtrl::startCam},
        {3, &ICamCtrl::stopCam},
    },
};

ICamCtrl::ICamCtrl(BinderPtr binder, const ConfigManager* config)
    : BinderHostObject(std::move(binder), kTable)
    , m_config(config)
{
}

ICamCtrl::~ICamCtrl() = default;

QByteArray ICamCtrl::queryCamInfo() const
{
    const QList<platform::CameraInfo> cameras = platform::cameraSource().cameras();
    if (cameras.isEmpty()) {
        VBinder::setCallFailed();
        return {};
    }
    return describeCameras(cameras);
}

void ICamCtrl::startCam(int32_t cid, const QString& cameraId, int32_t streamWidth, int32_t streamHeight,
                        int32_t fps, int32_t streamImageFormat)
{
    qInfo() << "Starting camera cameraId:" << cameraId << "Resolution:" << streamWidth << "x" << streamHeight
            << "FPS:" << fps;
    if (!isSensibleSide(streamWidth) || !isSensibleSide(streamHeight)) {
        qWarning("Refusing a camera stream of that size");
        return;
    }
    // The stream has one colour for 2 x 2 pixels, and the description can offer a rate of 0.
    const CameraRequest request{cid, cameraId, QSize(streamWidth & ~1, streamHeight & ~1),
                                fps > 0 ? fps : kUsualFps, streamImageFormat};
    QMetaObject::invokeMethod(
        this, [this, request] { startSession(request); }, Qt::QueuedConnection);
}

void ICamCtrl::stopCam(const QString& cameraId)
{
    qInfo() << "Stop camera cameraId:" << cameraId;
    QMetaObject::invokeMethod(
        this, [this, cameraId] { stopSession(cameraId); }, Qt::QueuedConnection);
}

void ICamCtrl::startSession(const CameraRequest& request)
{
    const QString id = request.cameraId;
    std::unique_ptr<CameraSession>& session = m_sessions[id];
    if (session) {
        qWarning() << (session->isRunning() ? "Camera session exists for cameraId:"
                                            : "Camera session already exists for cameraId:")
                   << id;
        return;
    }
    session = std::make_unique<CameraSession>(request, m_config);
    connect(session.get(), &CameraSession::h264DataReady, this, &ICamCtrl::h264DataReady);
    // Queued, so that the session is not deleted inside its own signal. The id may be another's by then.
    connect(
        session.get(), &CameraSession::failed, this,
        [this, id, failed = QPointer(session.get())] {
            if (failed)
                m_sessions.erase(id);
        },
        Qt::QueuedConnection);
}

void ICamCtrl::stopSession(const QString& cameraId)
{
    const auto target = cameraId.isEmpty() ? m_sessions.begin() : m_sessions.find(cameraId);
    if (target == m_sessions.end()) {
        qWarning() << "Camera session not found for Camera ID:" << cameraId;
        return;
    }
    connect(target->second->capture(), &QObject::destroyed, this,
            [id = target->first] { qInfo() << "Camera stopped successfully - targetCameraId:" << id; });
    m_sessions.erase(target);
}
