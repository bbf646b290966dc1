/*
 * Offers the cameras that Qt Multimedia finds through the `CameraSource` interface, unless a
 * replacement has been set. Devices and formats are turned into plain values for the caller, and
 * `open` matches such values against a fresh list of devices to get back to the real one. An
 * opened camera then passes its frames and errors on as signals.
 */
#include "platform/camera/camera_source.h"

#include <QCamera>
#include <QDir>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

// Not owned: whoever sets a source keeps it alive for as long as it may be used.
std::atomic<CameraSource*> replacement;

CameraFormat describe(const QCameraFormat& format)
{
    return {format.resolution(), format.pixelFormat(), format.minFrameRate(), format.maxFrameRate()};
}

CameraInfo describe(const QCameraDevice& device)
{
    CameraInfo info{device.id(), device.description(), device == QMediaDevices::defaultVideoInput(), {}};
    for (const QCameraFormat& format : device.videoFormats())
        info.formats.append(describe(format));
    return info;
}

class SystemCamera : public Camera {
public:
    SystemCamera(const QCameraDevice& device, const std::optional<CameraFormat>& format)
        : m_camera(device)
    {
        // An empty `format` equals none of the offered ones, so the camera then keeps its default.
        // Both sides come from `describe`, which lets the frame rates be compared exactly.
        for (const QCameraFormat& offered : device.videoFormats()) {
            if (describe(offered) == format)
                m_camera.setCameraFormat(offered);
        }
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        // Direct, so a frame is passed on at once on the thread that delivers it, without a turn
        // of the event loop.
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, &Camera::frameReady, Qt::DirectConnection);
        connect(&m_camera, &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString& message) { emit errorOccurred(message); });
    }

    ~SystemCamera() override { m_camera.stop(); }

    void setActive(bool active) override { m_camera.setActive(active); }

private:
    QVideoSink m_sink;
    QCamera m_camera;
    QMediaCaptureSession m_session; // last, so that it lets go of the other two while they exist
};

class SystemCameraSource : public CameraSource {
public:
    /// Nobody can be asked here: the rights on the device files decide.
    CameraPermission permission() override
    {
        // Device files are listed only with `QDir::System`.
        const QFileInfoList devices = QDir("/dev").entryInfoList({"video*"}, QDir::System);
        // One writable device is enough, and having no device at all does not count as a denial.
        const bool barred = !devices.isEmpty() && std::ranges::none_of(devices, &QFileInfo::isWritable);
        return barred ? CameraPermission::Denied : CameraPermission::Granted;
    }

    void requestPermission(QObject* context, std::function<void(bool)> answer) override
    {
        // The rights are read now, during the call; only the answer waits for the event loop of
        // `context`.
        const bool granted = permission() == CameraPermission::Granted;
        QMetaObject::invokeMethod(
            context, [answer = std::move(answer), granted] { answer(granted); }, Qt::QueuedConnection);
    }

    QList<CameraInfo> cameras() override
    {
        QList<CameraInfo> cameras;
        for (const QCameraDevice& device : QMediaDevices::videoInputs())
            cameras.append(describe(device));
        return cameras;
    }

    std::unique_ptr<Camera> open(const CameraInfo& camera, const std::optional<CameraFormat>& format) override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        const auto device = std::ranges::find(devices, camera.id, &QCameraDevice::id);
        return device == devices.end() ? nullptr : std::make_unique<SystemCamera>(*device, format);
    }
};

} // namespace

CameraSource& cameraSource()
{
    static SystemCameraSource system;
    // Loaded once, so that the check and the result use the same pointer even if another thread
    // sets a new source in between.
    CameraSource* source = replacement;
    return source ? *source : system;
}

void setCameraSource(CameraSource* source)
{
    replacement = source;
}

} // namespace platform
