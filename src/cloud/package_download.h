#pragma once

#include <QFile>
#include <QNetworkReply>

#include <chrono>

/// Writes one HTTP resource to a file as it arrives. Destroying it aborts the download without a signal.
class PackageDownload : public QObject {
    Q_OBJECT

public:
    PackageDownload(const QString& filePath, std::chrono::milliseconds idleTimeout);
    ~PackageDownload() override;

    /// Is answered by exactly one `finished`.
    void start(const QUrl& url);

signals:
    /// From 0 to 100. Not emitted while the length is unknown.
    void progressed(int percent);
    void finished(bool ok);

private:
    void onReadyRead();
    void onDownloadProgress(qint64 received, qint64 total);
    void onDownloadError(QNetworkReply::NetworkError error);
    void onDownloadFinished();
    void fail(const QString& reason);
    void dropReply();

    QFile m_file;
    QNetworkAccessManager m_network;
    QNetworkReply* m_reply = nullptr; ///< a child of m_network
};
