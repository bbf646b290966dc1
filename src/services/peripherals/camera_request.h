#pragma once

#include <QSize>
#include <QString>

/// The stream that the device asks for.
struct CameraRequest {
    int cid;          ///< The device's number for it, which comes back in every packet.
    QString cameraId; ///< A position in the list of cameras. What is no number counts as 0.
    QSize size;
    int fps;
    int imageFormat; ///< Only logged.
};
