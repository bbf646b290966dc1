#pragma once

#include "platform/camera/camera_source.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

/// AV_PIX_FMT_NONE for a format that cannot be converted.
AVPixelFormat toAVPixelFormat(QVideoFrameFormat::PixelFormat format);

/// The convertible format of at least 320 x 240 that is nearest to the stream in size, then in shape,
/// then NV12, then the first.
std::optional<platform::CameraFormat> selectCameraFormat(const QList<platform::CameraFormat>& formats,
                                                         QSize stream);

/// The JSON text that tells the device of the cameras. A camera's id is its position in `cameras`.
QByteArray describeCameras(const QList<platform::CameraInfo>& cameras);
