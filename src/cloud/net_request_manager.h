#pragma once

#include "cloud/object_storage.h"

#include <QJsonObject>
#include <QObject>
#include <QUrlQuery>

class QNetworkAccessManager;
class QNetworkReply;

/// The client of the maker's API server. It signs each request and waits for the reply as `readReply`
/// does, on the thread that made it. `*ok` is written only when a reply has come, and is true only when
/// that is a JSON object whose "code" is 0.
class NetRequestManager : public QObject {
    Q_OBJECT

public:
    enum RequestType : int { GetLogStsToken = 0, FeedbackUpload = 1, OtaDeviceUpgrade = 2 };

    /// Throws MissingProductSetting unless product.ini holds the address and both keys.
    explicit NetRequestManager(QObject* parent = nullptr);
    /// Logs what is missing.
    static bool isConfigured();

    /// Empty for an unknown kind.
    QUrl buildUrl(RequestType type) const;
    QByteArray signQuery(const QUrlQuery& query, RequestType type) const;
    QByteArray signBody(const QByteArray& body, qint64 requestTime) const;

    /// The answer; empty unless it says success.
    QJsonObject get(RequestType type, QUrlQuery query, bool* ok, std::chrono::milliseconds timeout);
    /// The reply's body, or the text of its error.
    QByteArray post(RequestType type, const QJsonObject& body, bool* ok, std::chrono::milliseconds timeout);
    /// The key of the new object; empty on failure.
    QString uploadLogArchive(const StsCredentials& credentials, const QString& filePath);

private:
    /// Logs why the answer is not one.
    static std::optional<QJsonObject> successfulAnswer(QNetworkReply& reply, const ReplyBody& body);

    const QString m_baseUrl;
    const QByteArray m_signingKey;
    const QByteArray m_upgradeSigningKey;
    QNetworkAccessManager* m_networkManager;
};
