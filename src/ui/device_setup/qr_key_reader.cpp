#include "ui/device_setup/qr_key_reader.h"

#include "core/paths.h"
#include "platform/program_module.h"
#include "ui/qr_detector/qr_detector.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrentRun>

#include <algorithm>
#include <mutex>

namespace {

// A noisy picture without a code costs half a second at 960 pixels, but minutes at 4K.
constexpr int kQuickSide = 960;
// The second try for a file, whose code may be a small part of a screenshot.
constexpr int kThoroughSide = 1920;

int longestSide(const QImage& picture)
{
    return std::max(picture.width(), picture.height());
}

/// Scales the picture down and lays it on white: transparent pixels usually hide black.
QImage scaledOnWhite(QImage picture, int maxSide)
{
    if (longestSide(picture) > maxSide)
        picture = picture.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QImage opaque(picture.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(opaque.rect(), picture);
    return opaque;
}

struct MadeDetector {
    std::unique_ptr<QrDetector> detector; ///< Null unless the state is usable.
    platform::ModuleState state;
};

/// Without a detector when its module cannot be used or it cannot be made, with the reason logged.
MadeDetector makeDetector()
{
    static const platform::ProgramModule module(kQrDetectorModule);
    auto* const make = module.function<MakeQrDetector>(kMakeQrDetectorFunction);
    if (!make) {
        const platform::ModuleState state = module.state();
        return {nullptr, state == platform::ModuleState::Usable ? platform::ModuleState::Missing : state};
    }
    try {
        return {std::unique_ptr<QrDetector>(make(assetsDirectory())), platform::ModuleState::Usable};
    } catch (const std::exception& error) {
        qWarning() << "Cannot make the QR code detector:" << error.what();
        return {nullptr, platform::ModuleState::Missing};
    }
}

safe_bytes decodeKey(const std::string& text)
{
    QByteArray base64 = QByteArray::fromStdString(text).trimmed();
    QByteArray key = QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors);

    // Even the strict decoder takes any word and drops the letter that is left over.
    const bool complete = (base64.size() - base64.count('=')) % 4 != 1;
    safe_bytes result = complete ? safe_bytes(asBytes(key)) : safe_bytes();
    base64.fill(0);
    key.fill(0);
    return result;
}

} // namespace

class QrKeyReader::Detector {
public:
    QrReading readFile(const QString& path)
    {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImage picture = reader.read();
        if (picture.isNull())
            return {.pictureLoaded = false, .key = {}, .detector = state()};

        QrReading reading = read(picture, kQuickSide);
        if (reading.key.empty() && reading.detector == platform::ModuleState::Usable
            && longestSide(picture) > kQuickSide)
            reading = read(picture, kThoroughSide);
        return reading;
    }

    QrReading read(const QImage& picture, int maxSide)
    {
        QImage rgb = scaledOnWhite(picture, maxSide);
        const std::lock_guard lock(m_mutex);
        makeOnce();
        if (!m_made.detector)
            return {.key = {}, .detector = m_made.state};
        try {
            const std::vector<std::string> texts = m_made.detector->detectAndDecode(rgb);
            return {.key = texts.empty() ? safe_bytes() : decodeKey(texts.front())};
        } catch (const std::exception& error) {
            qWarning() << "QR code detection failed:" << error.what();
            return {};
        }
    }

    platform::ModuleState state()
    {
        const std::lock_guard lock(m_mutex);
        makeOnce();
        return m_made.state;
    }

private:
    void makeOnce()
    {
        if (!std::exchange(m_tried, true))
            m_made = makeDetector();
    }

    std::mutex m_mutex; ///< Guards m_tried and m_made.
    bool m_tried = false;
    MadeDetector m_made{nullptr, platform::ModuleState::Missing};
};

QString QrReading::hexKey() const
{
    QByteArray hex
        = QByteArray::fromRawData(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())).toHex();
    QString text = QString::fromLatin1(hex).toUpper();
    hex.fill(0);
    return text;
}

QrKeyReader::QrKeyReader(QObject* parent)
    : QObject(parent)
    , m_detector(std::make_shared<Detector>())
{
}

QrKeyReader::~QrKeyReader()
{
    cancel();
}

void QrKeyReader::readFrame(const QImage& frame)
{
    // A copy, because the frame's pixels may belong to a camera that is closed meanwhile.
    watch(QtConcurrent::run(
        [detector = m_detector, picture = frame.copy()] { return detector->read(picture, kQuickSide); }));
}

void QrKeyReader::prepare()
{
    watch(QtConcurrent::run(
        [detector = m_detector] { return QrReading{.key = {}, .detector = detector->state()}; }));
}

void QrKeyReader::readFile(const QString& path)
{
    watch(QtConcurrent::run([detector = m_detector, path] { return detector->readFile(path); }));
}

void QrKeyReader::cancel()
{
    if (auto* request = std::exchange(m_request, nullptr)) {
        request->disconnect(this);
        request->cancel();
        request->deleteLater();
    }
}

void QrKeyReader::watch(const QFuture<QrReading>& search)
{
    cancel();
    m_request = new QFutureWatcher<QrReading>(this);
    connect(m_request, &QFutureWatcherBase::finished, this, [this] {
        const QrReading reading = m_request->result();
        cancel();
        emit finished(reading);
    });
    m_request->setFuture(search);
}
