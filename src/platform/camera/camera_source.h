#pragma once

#include <QList>
#include <QObject>
#include <QVideoFrame>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct CameraFormat {
    QSize resolution;
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    float minFrameRate = 0;
    float maxFrameRate = 0;

    bool operator==(const CameraFormat&) const = default;
};

struct CameraInfo {
    QByteArray id;
    QString description;
    bool isDefault = false;
    QList<CameraFormat> formats;
};

enum class CameraPermission { Undetermined, Granted, Denied };

/// An opened camera. It is inactive at first; use and destroy it on the thread that opened it.
class Camera : public QObject {
    Q_OBJECT

public:
    virtual void setActive(bool active) = 0;

signals:
    /// May be emitted on any thread.
    void frameReady(const QVideoFrame& frame);
    void errorOccurred(const QString& message);
};

/// The cameras of this computer.
class CameraSource {
public:
    virtual ~CameraSource() = default;

    virtual CameraPermission permission() = 0;

    /// Answers later, on the thread of `context`, and not at all if `context` is gone by then.
    virtual void requestPermission(QObject* context, std::function<void(bool granted)> answer) = 0;

    virtual QList<CameraInfo> cameras() = 0;

    /// Null when the camera is no longer there. Without a format it uses its default one.
    virtual std::unique_ptr<Camera> open(const CameraInfo& camera, const std::optional<CameraFormat>& format)
        = 0;
};

CameraSource& cameraSource();

/// Makes cameraSource() return `source`, or the system's cameras again for null.
void setCameraSource(CameraSource* source);

} // namespace platform
