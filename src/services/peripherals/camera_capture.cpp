#include "services/peripherals/camera_capture.h"

#include "services/peripherals/camera_formats.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

using namespace std::chrono_literals;
using platform::CameraPermission;
using platform::cameraSource;

namespace {

/// Drivers go on delivering for a moment after they were told to stop.
constexpr auto kSettlingTime = 300ms;

} // namespace

void CameraCapture::Release::operator()(CameraCapture* capture) const
{
    QMetaObject::invokeMethod(capture, &CameraCapture::release, Qt::QueuedConnection);
}

CameraCapture::Owner CameraCapture::create(CameraRequest request)
{
    Owner capture(new CameraCapture(std::move(request)));
    capture->moveToThread(QCoreApplication::instance()->thread());
    return capture;
}

CameraCapture::CameraCapture(CameraRequest request)
    : m_request(std::move(request))
{
}

void CameraCapture::open()
{
    QMetaObject::invokeMethod(this, &CameraCapture::awaitCamera, Qt::QueuedConnection);
}

void CameraCapture::activate()
{
    QMetaObject::invokeMethod(
        this, [this] { m_camera->setActive(true); }, Qt::QueuedConnection);
}

QVideoFrame CameraCapture::takeFrame()
{
    const QMutexLocker lock(&m_mutex);
    return std::exchange(m_frame, {}).value_or(QVideoFrame());
}

/// A camera has one user at a time, and the device changes a stream's size by a stop and a start.
void CameraCapture::awaitCamera()
{
    const auto released
        = QCoreApplication::instance()->findChildren<CameraCapture*>(Qt::FindDirectChildrenOnly);
    for (const CameraCapture* other : released) {
        if (other->m_camera && other->cameraIndex() == cameraIndex()) {
            connect(other, &QObject::destroyed, this, &CameraCapture::awaitCamera, Qt::QueuedConnection);
            return;
        }
    }
    checkPermission();
}

void CameraCapture::checkPermission()
{
    const CameraPermission permission = cameraSource().permission();
    if (permission != CameraPermission::Undetermined) {
        onCameraPermission(permission == CameraPermission::Granted);
        return;
    }
    qInfo("Requesting camera permission");
    cameraSource().requestPermission(this, [this](bool granted) { onCameraPermission(granted); });
}

void CameraCapture::onCameraPermission(bool granted)
{
    if (m_released)
        return;
    if (!granted)
        qWarning("Camera permission denied");
    if (const auto format = granted ? openCamera() : std::nullopt)
        emit opened(format->pixelFormat);
    else
        emit unavailable();
}

std::optional<platform::CameraFormat> CameraCapture::openCamera()
try {
    const QList<platform::CameraInfo> cameras = cameraSource().cameras();
    const qint64 index = cameraIndex();
    if (index < 0 || index >= cameras.size()) {
        qWarning("No cameras available");
        return std::nullopt;
    }
    qWarning() << "select device :" << cameras[index].description;

    const auto format = selectCameraFormat(cameras[index].formats, m_request.size);
    if (!format || !(m_camera = cameraSource().open(cameras[index], format))) {
        qWarning() << "Failed to configure camera format for resolution:" << m_request.size.width() << "x"
                   << m_request.size.height() << "FPS:" << m_request.fps
                   << "Format:" << m_request.imageFormat;
        return std::nullopt;
    }
    connect(m_camera.get(), &platform::Camera::frameReady, this, &CameraCapture::keepFrame,
            Qt::DirectConnection);
    connect(m_camera.get(), &platform::Camera::errorOccurred, this, &CameraCapture::errorOccurred);
    return format;
} catch (const std::exception& error) {
    qWarning() << "Exception during camera initialization:" << error.what();
    return std::nullopt;
}

void CameraCapture::keepFrame(const QVideoFrame& frame)
{
    QMutexLocker lock(&m_mutex);
    const bool ownerKnows = std::exchange(m_frame, frame).has_value();
    lock.unlock();
    if (!ownerKnows)
        emit frameWaiting();
}

void CameraCapture::release()
{
    m_released = true;
    if (m_camera)
        m_camera->setActive(false);

    QTimer::singleShot(kSettlingTime, this, &QObject::deleteLater);
    // There the next capture finds it, and there it is deleted if the program ends first.
    setParent(QCoreApplication::instance());
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
}
