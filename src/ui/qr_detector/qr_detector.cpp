/*
 * Wraps OpenCV's WeChat QR code detector behind the `QrDetector` interface. The exported function
 * creates a `ModelDetector`, which loads the model files once and then decodes picture after
 * picture with them.
 */
#include "ui/qr_detector/qr_detector.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>

#include <opencv2/wechat_qrcode.hpp>

#include <algorithm>

using cv::wechat_qrcode::WeChatQRCode;

namespace {

// Uses all four models or none: if one is missing or loading throws, a detector without models is
// returned.
WeChatQRCode makeDetector(const QString& modelsFolder)
{
    const QDir assets(modelsFolder);
    const QStringList models = {"detect.prototxt", "detect.caffemodel", "sr.prototxt", "sr.caffemodel"};
    if (!std::ranges::all_of(models, [&](const QString& name) { return assets.exists(name); }))
        return {};

    // The indexes follow the order of `models`, which is the order of the constructor's
    // parameters.
    const auto path
        = [&](int index) { return QFile::encodeName(assets.filePath(models[index])).toStdString(); };
    try {
        return {path(0), path(1), path(2), path(3)};
    } catch (const std::exception& error) {
        qWarning() << "Cannot load the QR code models:" << error.what();
        return {};
    }
}

class ModelDetector : public QrDetector {
public:
    explicit ModelDetector(const QString& modelsFolder)
        : m_detector(makeDetector(modelsFolder))
    {
    }

    std::vector<std::string> detectAndDecode(const QImage& picture) override
    {
        Q_ASSERT(picture.format() == QImage::Format_RGB888);
        // The library only reads the pixels, though its matrix takes them as writable.
        auto* pixels = const_cast<uchar*>(picture.constBits());
        // The matrix refers to the picture's pixels without copying. The line length must be
        // passed because `QImage` pads rows to 4 bytes: 101 pixels take 303 bytes, but a row takes
        // 304.
        const cv::Mat matrix(picture.height(), picture.width(), CV_8UC3, pixels,
                             size_t(picture.bytesPerLine()));
        return m_detector.detectAndDecode(matrix);
    }

private:
    WeChatQRCode m_detector;
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up as `kMakeQrDetectorFunction`. The
// caller owns the returned object.
extern "C" Q_DECL_EXPORT QrDetector* tarnixMakeQrDetector(const QString& modelsFolder)
{
    return new ModelDetector(modelsFolder);
}
