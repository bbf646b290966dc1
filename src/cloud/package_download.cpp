#include "cloud/package_download.h"

#include "cloud/update_package.h"

#include <algorithm>
#include <utility>

PackageDownload::PackageDownload(const QString& filePath, std::chrono::milliseconds idleTimeout)
    : m_file(filePath)
{
    m_network.setTransferTimeout(static_cast<int>(idleTimeout.count()));
}

PackageDownload::~PackageDownload()
{
    dropReply();
}

void PackageDownload::start(const QUrl& url)
{
    qInfo() << "Download Start";
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail("cannot create temp file");
    // Qt would also fetch a local file.
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http"))
        return fail("invalid url");

    m_reply = m_network.get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &PackageDownload::onDownloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &PackageDownload::onDownloadError);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onDownloadFinished);
}

void PackageDownload::onReadyRead()
{
    const QByteArray data = m_reply->readAll();
    if (m_file.pos() + data.size() > PackageLimits().maxBytes)
        fail("package too large");
    else if (m_file.write(data) != data.size())
        fail(m_file.errorString());
}

void PackageDownload::onDownloadProgress(qint64 received, qint64 total)
{
    if (received == 0) {
        qDebug() << "Download comper";
    } else if (total > 0) {
        const int percent = static_cast<int>(std::min<qint64>(received * 100 / total, 100));
        qDebug().noquote() << QString("The download is at %1%").arg(percent);
        emit progressed(percent);
    }
}

void PackageDownload::onDownloadError(QNetworkReply::NetworkError error)
{
    qWarning() << "Network error occurred:" << error;
}

void PackageDownload::onDownloadFinished()
{
    const bool ok = m_reply->error() == QNetworkReply::NoError;
    dropReply();
    m_file.close();
    if (ok)
        qInfo() << "download complete";
    emit finished(ok);
}

void PackageDownload::fail(const QString& reason)
{
    qWarning().noquote() << "download failed:" << reason;
    dropReply();
    m_file.close();
    emit finished(false);
}

void PackageDownload::dropReply()
{
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
    }
}
