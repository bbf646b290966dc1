#include "services/peripherals/camera_formats.h"

#include "core/log_text.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using platform::CameraFormat;
using platform::CameraInfo;
using Pixels = QVideoFrameFormat;

namespace {

constexpr std::pair<Pixels::PixelFormat, AVPixelFormat> kPixelFormats[] = {
    {Pixels::Format_ARGB8888, AV_PIX_FMT_ARGB},   {Pixels::Format_BGRA8888, AV_PIX_FMT_BGRA},
    {Pixels::Format_BGRX8888, AV_PIX_FMT_BGR0},   {Pixels::Format_ABGR8888, AV_PIX_FMT_ABGR},
    {Pixels::Format_RGBA8888, AV_PIX_FMT_RGBA},   {Pixels::Format_RGBX8888, AV_PIX_FMT_RGB0},
    {Pixels::Format_YUV420P, AV_PIX_FMT_YUV420P}, {Pixels::Format_YUV422P, AV_PIX_FMT_YUV422P},
    {Pixels::Format_UYVY, AV_PIX_FMT_UYVY422},    {Pixels::Format_YUYV, AV_PIX_FMT_YUYV422},
    {Pixels::Format_NV12, AV_PIX_FMT_NV12},       {Pixels::Format_NV21, AV_PIX_FMT_NV21},
};

constexpr QSize kSmallestResolution(320, 240);

// What the device is told of every camera.
constexpr int kImageFormatYuv420 = 35;
constexpr int kSensorOrientation = 90;
constexpr int kAssumedMinRate = 5;
constexpr int kAssumedMaxRate = 30;
constexpr qsizetype kMaxLoggedCameraList = 8192; // characters

bool isSelectable(const CameraFormat& format)
{
    return format.resolution.expandedTo(kSmallestResolution) == format.resolution
           && toAVPixelFormat(format.pixelFormat) != AV_PIX_FMT_NONE;
}

float aspect(QSize size)
{
    return float(size.width()) / float(size.height());
}

struct Fit {
    Fit(const CameraFormat& format, QSize stream)
        : distance(std::abs(format.resolution.width() - stream.width())
                   + std::abs(format.resolution.height() - stream.height()))
        , aspectDifference(std::abs(aspect(format.resolution) - aspect(stream)))
        , isNv12(format.pixelFormat == Pixels::Format_NV12)
    {
    }

    bool isBetterThan(const Fit& other) const
    {
        if (distance != other.distance)
            return distance < other.distance;
        if (!qFuzzyCompare(aspectDifference, other.aspectDifference))
            return aspectDifference < other.aspectDifference;
        return isNv12 && !other.isNv12;
    }

    int distance;
    float aspectDifference;
    bool isNv12;
};

bool isOffered(const CameraFormat& format)
{
    return format.pixelFormat == Pixels::Format_YUYV || format.pixelFormat == Pixels::Format_NV12
           || format.pixelFormat == Pixels::Format_YUV420P;
}

QJsonObject describeRates(const CameraFormat& format)
{
    const auto isAbsent = [](float rate) { return rate < 0 || qFuzzyIsNull(rate); };
    if (isAbsent(format.minFrameRate) && isAbsent(format.maxFrameRate))
        return {{"min", kAssumedMinRate}, {"max", kAssumedMaxRate}};
    return {{"min", int(format.minFrameRate)}, {"max", int(format.maxFrameRate)}};
}

std::optional<QJsonObject> describeCamera(const CameraInfo& camera, qsizetype id, const QString& defaultName)
{
    qWarning() << logText(camera.description) << ":" << logText(QString::fromLocal8Bit(camera.id));
    QJsonArray sizes;
    QJsonArray rates;
    for (const CameraFormat& format : camera.formats) {
        const QSize size = format.resolution;
        qWarning() << "format:" << int(format.pixelFormat) << "," << size.width() << " X " << size.height();
        if (isOffered(format)) {
            sizes.append(QJsonObject{{"width", size.width()}, {"height", size.height()}});
            rates.append(describeRates(format));
        }
    }

    const QString name = camera.description.toLower();
    if (sizes.isEmpty()) {
        qWarning() << logText(name) << " no matching resolution available";
        return std::nullopt;
    }
    return QJsonObject{
        {"cameraId", QString::number(id)},
        {"cameraName", camera.description},
        {"format", kImageFormatYuv420},
        {"fpsRanges", rates},
        {"lensFacing", name == defaultName ? 1 : 0},
        {"sensorOrientation", kSensorOrientation},
        {"sizes", sizes},
    };
}

} // namespace

AVPixelFormat toAVPixelFormat(Pixels::PixelFormat format)
{
    for (const auto& [ours, theirs] : kPixelFormats) {
        if (ours == format)
            return theirs;
    }
    return AV_PIX_FMT_NONE;
}

std::optional<CameraFormat> selectCameraFormat(const QList<CameraFormat>& formats, QSize stream)
{
    std::optional<CameraFormat> best;
    for (const CameraFormat& format : formats) {
        if (isSelectable(format) && (!best || Fit(format, stream).isBetterThan(Fit(*best, stream))))
            best = format;
    }
    if (best) {
        qInfo("==============select camera==============");
        qInfo() << "select camera size : " << best->resolution;
        qInfo() << "select camera fps : " << best->maxFrameRate;
        qInfo() << "select camera format : " << best->pixelFormat;
        qInfo("==============     end     ==============");
    }
    return best;
}

QByteArray describeCameras(const QList<CameraInfo>& cameras)
{
    const auto defaultCamera = std::ranges::find_if(cameras, &CameraInfo::isDefault);
    const QString defaultName
        = defaultCamera == cameras.end() ? QString() : defaultCamera->description.toLower();

    QJsonArray list;
    for (qsizetype id = 0; id < cameras.size(); ++id) {
        if (const auto description = describeCamera(cameras[id], id, defaultName))
            list.append(*description);
    }
    const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
    // The cameras' names are the computer's, but any USB camera may give one. The list is our own JSON, and
    // long.
    qWarning() << "result :" << logText(text, kMaxLoggedCameraList);
    return text;
}
