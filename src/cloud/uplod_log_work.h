#pragma once

#include "cloud/feedback_archive.h"

#include <QJsonObject>
#include <QSharedPointer>
#include <QThread>

class IPersistLogService;

struct DeviceLogSource {
    QString serialNumber;
    QSharedPointer<IPersistLogService> service;
};

/// The thread of one feedback submission: it fetches the devices' logs, uploads them with ours and the
/// pictures, and posts the report, without "file" if the upload failed. `requestInterruption` cancels it.
///
/// Submissions share their two files, so each waits for the one before to end. Quitting waits for all.
class UplodLogWork : public QThread {
    Q_OBJECT

public:
    UplodLogWork(const QJsonObject& feedback, bool includeLogs, QList<DeviceLogSource> devices,
                 QList<FeedbackPicture> pictures, const QString& deviceZipPath);
    ~UplodLogWork() override;

    // To be read once the thread has finished.
    bool requestState() const { return m_requestOk; }
    /// The server's reply, or what went wrong.
    QByteArray responseBuffer() const { return m_result; }
    /// The report was to carry logs or pictures, and went without them, as they could not be uploaded.
    bool attachmentsLeftOut() const { return m_attachmentsLeftOut; }

protected:
    void run() override;

private:
    void stop();
    void setError(const char* text);
    void submit();
    bool writeDeviceLogArchive();
    void collectDeviceLogs(ZipWriter& zip) const;
    /// The object's key; empty when nothing was uploaded.
    QString buildAndUploadArchive();
    bool buildArchive(const QString& path) const;
    QString uploadArchive(const QString& path);

    QJsonObject m_feedback;
    const bool m_includeLogs;
    const QList<DeviceLogSource> m_devices;
    const QList<FeedbackPicture> m_pictures;
    const QString m_deviceZipPath;
    bool m_hasDeviceLogs = false;
    bool m_requestOk = false;
    bool m_attachmentsLeftOut = false;
    QByteArray m_result;
};
