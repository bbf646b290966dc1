#include "cloud/uplod_log_work.h"

#include "cloud/archive_streams.h"
#include "cloud/cancellation.h"
#include "cloud/net_request_manager.h"
#include "cloud/zip_writer.h"
#include "core/log_text.h"
#include "core/paths.h"
#include "services/peripherals/persist_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <mutex>

namespace {

constexpr std::chrono::milliseconds kTokenTimeout{10000};
constexpr std::chrono::milliseconds kPostTimeout{5000};
constexpr int kDevicePieceBytes = 65536;
// What one device may put into a report. The device decides how many files it has and how long each is,
// and a faulty or hostile one would otherwise fill the disk through the archive.
constexpr int kMaxDeviceLogFiles = 256;
constexpr qint64 kMaxDeviceLogBytes = 32 * 1024 * 1024;
// Leaves room in an entry's name for "device/", the number of the file and its slash.
constexpr qsizetype kMaxEntryFolderBytes = 200;

/// Guards the two archive files. A new submission finds it held only by a cancelled one, which soon ends.
std::mutex submissionMutex;

/// Copies at most `room` bytes of the file, and takes what it copied off `room`.
void copyDeviceLog(const ICapturedPersistLogFile& file, BinaryOStream& entry, qint64& room)
{
    while (room > 0) {
        const QByteArray piece = file.read(int(std::min<qint64>(kDevicePieceBytes, room)));
        if (piece.isEmpty())
            return;
        throwIfCanceled();
        const qint64 taken = std::min<qint64>(piece.size(), room);
        entry.write(asBytes(piece).first(size_t(taken)));
        room -= taken;
    }
}

/// The serial as one folder of the entries' names: percent-encoded, as the binding files are named, and
/// the dots of "." and ".." too, so that an ordinary serial keeps its name and none makes a path. A long
/// one is cut at a whole character, as the zip library reads no name beyond 255 bytes.
QString entryFolder(const QString& serial)
{
    QByteArray folder = serial.toUtf8().toPercentEncoding();
    if (std::ranges::all_of(folder, [](char c) { return c == '.'; }))
        folder.replace(".", "%2E");
    if (folder.size() > kMaxEntryFolderBytes) {
        qsizetype end = kMaxEntryFolderBytes;
        if (const qsizetype escape = folder.lastIndexOf('%', end - 1); escape >= 0 && escape + 3 > end)
            end = escape;
        folder.truncate(end);
    }
    return QString::fromLatin1(folder);
}

void copyDeviceLogs(const DeviceLogSource& device, ZipWriter& zip)
{
    const QString folder = entryFolder(device.serialNumber);
    if (folder.isEmpty()) {
        qWarning("Leaving out the logs of a device without a serial number");
        return;
    }
    const auto captured = device.service->capture();
    qint64 room = kMaxDeviceLogBytes;
    int number = 0;
    for (; number < kMaxDeviceLogFiles && room > 0; ++number) {
        const auto file = captured->nextFile();
        if (!file)
            return;
        throwIfCanceled();
        zip.addEntry("device/" + folder + '/' + QString::number(number),
                     [&](BinaryOStream& entry) { copyDeviceLog(*file, entry, room); });
    }
    qInfo("The device's logs reach what a report may hold of them: %d files, %lld bytes", number,
          kMaxDeviceLogBytes - room);
}

std::optional<StsCredentials> requestCredentials(NetRequestManager& client)
{
    const QUrlQuery query{
        {"requestTime", QString::number(QDateTime::currentSecsSinceEpoch())},
        {"storageProvider", "alioss"},
    };
    bool ok = false;
    const QJsonObject reply = client.get(NetRequestManager::GetLogStsToken, query, &ok, kTokenTimeout);
    if (!ok) {
        qInfo() << "request the upload log token failed";
        return std::nullopt;
    }
    const QJsonValue data = reply["data"];
    const QJsonValue credentials = data["credentials"];
    return StsCredentials{
        .endpoint = data["endpoint"].toString(),
        .region = data["region"].toString(),
        .bucket = data["bucket"].toString(),
        .accessKeyId = credentials["accessKeyId"].toString(),
        .accessKeySecret = credentials["accessKeySecret"].toString(),
        .securityToken = credentials["securityToken"].toString(),
    };
}

} // namespace

UplodLogWork::UplodLogWork(const QJsonObject& feedback, bool includeLogs, QList<DeviceLogSource> devices,
                           QList<FeedbackPicture> pictures, const QString& deviceZipPath)
    : m_feedback(feedback)
    , m_includeLogs(includeLogs)
    , m_devices(std::move(devices))
    , m_pictures(std::move(pictures))
    , m_deviceZipPath(deviceZipPath)
{
    setObjectName("feedback");
    connect(qApp, &QCoreApplication::aboutToQuit, this, &UplodLogWork::stop);
}

UplodLogWork::~UplodLogWork()
{
    stop();
}

void UplodLogWork::stop()
{
    requestInterruption();
    wait();
}

void UplodLogWork::setError(const char* text)
{
    m_requestOk = false;
    m_result = text;
}

void UplodLogWork::run()
{
    const std::lock_guard lock(submissionMutex);
    if (isInterruptionRequested())
        return setError(FeedbackCanceled().what());

    try {
        submit();
        return;
    } catch (const FeedbackCanceled& canceled) {
        setError(canceled.what());
    } catch (const std::exception& error) {
        setError(error.what());
        qWarning() << "feedback submit exception:" << logText(error.what());
    } catch (...) {
        setError("unknown error");
        qWarning() << "feedback submit unknown exception";
    }
    QFile::remove(m_deviceZipPath);
}

void UplodLogWork::submit()
{
    QFile::remove(m_deviceZipPath);
    if (m_includeLogs && !writeDeviceLogArchive()) {
        setError("open device log zip failed");
        qWarning() << m_result.constData() << m_deviceZipPath;
        QFile::remove(m_deviceZipPath);
        return;
    }
    throwIfCanceled();

    if (const QString key = buildAndUploadArchive(); !key.isEmpty())
        m_feedback["file"] = key;
    else
        m_attachmentsLeftOut = m_includeLogs || !m_pictures.isEmpty();
    throwIfCanceled();

    m_result
        = NetRequestManager().post(NetRequestManager::FeedbackUpload, m_feedback, &m_requestOk, kPostTimeout);
    throwIfCanceled();
    if (m_requestOk)
        QFile::remove(m_deviceZipPath);
}

bool UplodLogWork::writeDeviceLogArchive()
{
    ZipWriter zip(m_deviceZipPath);
    if (!zip.open())
        return false;
    collectDeviceLogs(zip);
    zip.close();
    m_hasDeviceLogs = zip.entryCount() > 0;
    return true;
}

void UplodLogWork::collectDeviceLogs(ZipWriter& zip) const
{
    for (const DeviceLogSource& device : m_devices) {
        throwIfCanceled();
        try {
            if (device.service)
                copyDeviceLogs(device, zip);
        } catch (const FeedbackCanceled&) {
            throw;
        } catch (const IoError&) {
            throw;
        } catch (const std::exception& error) {
            // A stick that fails or is pulled costs only the rest of its own logs.
            qWarning() << "fetch device logs failed:" << logText(device.serialNumber)
                       << logText(error.what());
        }
    }
}

QString UplodLogWork::buildAndUploadArchive()
{
    if (!m_includeLogs && m_pictures.isEmpty())
        return {};

    const QString path = logDir() + "/upload.zip";
    const auto removeArchive = qScopeGuard([&path] { QFile::remove(path); });
    if (!buildArchive(path)) {
        qWarning() << "create upload zip failed";
        return {};
    }
    throwIfCanceled();
    return uploadArchive(path);
}

bool UplodLogWork::buildArchive(const QString& path) const
{
    ZipWriter zip(path);
    if (!zip.open())
        return false;
    FeedbackArchive archive(zip);
    if (m_includeLogs)
        archive.addClientLogs(logDir());
    if (m_hasDeviceLogs) // the zip library cannot open an archive without entries
        archive.addDeviceLogArchive(m_deviceZipPath);
    archive.addPictures(m_pictures);
    zip.close();
    return true;
}

QString UplodLogWork::uploadArchive(const QString& path)
{
    NetRequestManager client;
    const std::optional<StsCredentials> credentials = requestCredentials(client);
    if (!credentials) {
        setError("request upload log token failed");
        return {};
    }
    throwIfCanceled();

    const QString key = client.uploadLogArchive(*credentials, path);
    if (key.isEmpty())
        setError("upload log to cloud failed");
    return key;
}
