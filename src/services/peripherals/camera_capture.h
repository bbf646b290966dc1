#pragma once

#include "platform/camera/camera_source.h"
#include "services/peripherals/camera_request.h"

#include <QMutex>

/// One camera, kept on the GUI thread for an owner on another, which never waits for it.
class CameraCapture : public QObject {
    Q_OBJECT

public:
    /// Switches the camera off. The capture deletes itself once the camera has come to rest.
    struct Release {
        void operator()(CameraCapture* capture) const;
    };
    using Owner = std::unique_ptr<CameraCapture, Release>;

    static Owner create(CameraRequest request);

    // For the owner's thread.

    /// Answered by `opened` or `unavailable`.
    void open();
    void activate();
    /// The newest frame. Older ones that were not taken are dropped.
    QVideoFrame takeFrame();

signals:
    void opened(QVideoFrameFormat::PixelFormat format);
    /// The reason has been logged.
    void unavailable();
    /// Not emitted again before `takeFrame`.
    void frameWaiting();
    void errorOccurred(const QString& message);

private:
    explicit CameraCapture(CameraRequest request);

    qint64 cameraIndex() const { return m_request.cameraId.toLongLong(); }
    void awaitCamera();
    void checkPermission();
    void onCameraPermission(bool granted);
    std::optional<platform::CameraFormat> openCamera();
    void keepFrame(const QVideoFrame& frame);
    void release();

    const CameraRequest m_request;
    bool m_released = false;
    QMutex m_mutex; ///< guards m_frame
    std::optional<QVideoFrame> m_frame;
    std::unique_ptr<platform::Camera> m_camera; ///< Last, as it delivers frames until it is gone.
};
