/*
 * Plays the computer's cameras: tests attach cameras, decide how permission is answered, and push
 * pictures through whichever camera was opened last.
 */
#include "support/camera/fake_cameras.h"

#include <QImage>

#include <cstring>

using platform::CameraPermission;

void FakeCamera::film(const QImage& picture)
{
    if (!active)
        return;

    const QImage pixels = picture.convertToFormat(QImage::Format_RGBX8888);
    QVideoFrame frame(QVideoFrameFormat(pixels.size(), QVideoFrameFormat::Format_RGBX8888));
    frame.map(QVideoFrame::WriteOnly);
    // Copied row by row, because the frame may pad its rows to another length than the image does.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), pixels.scanLine(y), pixels.bytesPerLine());
    frame.unmap();
    emit frameReady(frame);
}

void FakeCameras::plugIn(const QString& name, const QList<platform::CameraFormat>& formats)
{
    // isEmpty() is read before the append, so the first camera gets true and later ones false.
    attached.append({name.toUtf8(), name, attached.isEmpty(), formats});
}

void FakeCameras::requestPermission(QObject* context, std::function<void(bool)> answer)
{
    currentPermission = grantsWhenAsked ? CameraPermission::Granted : CameraPermission::Denied;
    // Queued, so that the answer comes from the event loop after this call has returned, and not
    // at all if the context is destroyed first.
    QMetaObject::invokeMethod(
        context, [answer = std::move(answer), granted = grantsWhenAsked] { answer(granted); },
        Qt::QueuedConnection);
}

std::unique_ptr<platform::Camera> FakeCameras::open(const platform::CameraInfo& camera,
                                                    const std::optional<platform::CameraFormat>& format)
{
    auto result = std::make_unique<FakeCamera>();
    result->id = camera.id;
    result->format = format;
    opened = result.get();
    return result;
}
