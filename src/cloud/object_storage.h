#pragma once

#include "cloud/reply_wait.h"

#include <QString>

class QDateTime;
class QNetworkRequest;

/// Temporary access to one bucket, as the API server grants it.
struct StsCredentials {
    QString endpoint;
    QString region;
    QString bucket;
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
};

/// The PUT of a zip archive under `key`, with a version-4 signature.
QNetworkRequest signedPutRequest(const StsCredentials& credentials, const QString& key,
                                 const QDateTime& time);

/// Streams a file to the object store, waiting as `readReply` does. Logs why it failed.
bool putObject(const StsCredentials& credentials, const QString& key, const QString& filePath,
               std::chrono::milliseconds idleTimeout = kTransferIdleTimeout);
