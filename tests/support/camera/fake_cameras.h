#pragma once

#include "platform/camera/camera_source.h"

#include <QPointer>

class FakeCamera : public platform::Camera {
public:
    void setActive(bool on) override { active = on; }

    /// Delivers `picture` as a frame, if the camera is active.
    void film(const QImage& picture);

    QByteArray id;
    std::optional<platform::CameraFormat> format;
    bool active = false;
};

/// Stands in for the computer's cameras while it lives.
class FakeCameras : public platform::CameraSource {
public:
    FakeCameras() { platform::setCameraSource(this); }
    ~FakeCameras() override { platform::setCameraSource(nullptr); }
    Q_DISABLE_COPY_MOVE(FakeCameras)

    void plugIn(const QString& name, const QList<platform::CameraFormat>& formats = {});

    platform::CameraPermission permission() override { return currentPermission; }
    void requestPermission(QObject* context, std::function<void(bool)> answer) override;
    QList<platform::CameraInfo> cameras() override
    {
        ++searches;
        return attached;
    }
    std::unique_ptr<platform::Camera> open(const platform::CameraInfo& camera,
                                           const std::optional<platform::CameraFormat>& format) override;

    QList<platform::CameraInfo> attached;
    platform::CameraPermission currentPermission = platform::CameraPermission::Granted;
    bool grantsWhenAsked = true;
    int searches = 0;            ///< Calls of `cameras`.
    QPointer<FakeCamera> opened; ///< The camera opened last, until it is released.
};
