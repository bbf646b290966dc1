#include "cloud/net_request_manager.h"

#include "core/bytes.h"
#include "core/log_text.h"
#include "core/product_settings.h"
#include "core/uuid.h"
#include "device/security/streams/binary_ostream.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace {

constexpr int kGetTransferTimeoutMs = 10000;
// An answer holds a few texts; the longest, the release notes, fits several times even escaped.
constexpr qsizetype kMaxAnswerBytes = 1024 * 1024;

constexpr char kApiUrl[] = "cloud/apiUrl";
constexpr char kSigningKey[] = "cloud/signingKey";
constexpr char kUpgradeSigningKey[] = "cloud/upgradeSigningKey";

QByteArray sign(const QByteArray& message, const QByteArray& key)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex();
}

QString withoutTrailingSlash(const QString& url)
{
    return url.endsWith('/') ? url.chopped(1) : url;
}

} // namespace

NetRequestManager::NetRequestManager(QObject* parent)
    : QObject(parent)
    , m_baseUrl(withoutTrailingSlash(ProductSettings::require(kApiUrl)))
    , m_signingKey(ProductSettings::require(kSigningKey).toLatin1())
    , m_upgradeSigningKey(ProductSettings::require(kUpgradeSigningKey).toLatin1())
    , m_networkManager(new QNetworkAccessManager(this))
{
}

bool NetRequestManager::isConfigured()
{
    for (const char* key : {kApiUrl, kSigningKey, kUpgradeSigningKey}) {
        if (ProductSettings::value(key).isEmpty()) {
            qWarning() << MissingProductSetting(key).what();
            return false;
        }
    }
    return true;
}

QUrl NetRequestManager::buildUrl(RequestType type) const
{
    switch (type) {
    case GetLogStsToken:
        return m_baseUrl + "/operation/api/feedback/getLogStsToken";
    case FeedbackUpload:
        return m_baseUrl + "/operation/api/feedback/upload";
    case OtaDeviceUpgrade:
        return m_baseUrl + "/ota/device/upgrade";
    }
    return {};
}

QByteArray NetRequestManager::signQuery(const QUrlQuery& query, RequestType type) const
{
    auto items = query.queryItems(QUrl::FullyDecoded);
    std::ranges::sort(items, std::less(), &std::pair<QString, QString>::first);
    QStringList pairs;
    for (const auto& [key, value] : items)
        pairs.append(key + '=' + value);
    return sign(pairs.join('&').toUtf8(), type == OtaDeviceUpgrade ? m_upgradeSigningKey : m_signingKey);
}

QByteArray NetRequestManager::signBody(const QByteArray& body, qint64 requestTime) const
{
    return sign(toByteArray(u64LeBytes(static_cast<uint64_t>(requestTime))) + body, m_signingKey);
}

QJsonObject NetRequestManager::get(RequestType type, QUrlQuery query, bool* ok,
                                   std::chrono::milliseconds timeout)
{
    QUrl url = buildUrl(type);
    if (url.isEmpty())
        return {};
    query.addQueryItem("signature", signQuery(query, type));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(kGetTransferTimeoutMs);

    const std::unique_ptr<QNetworkReply> reply(m_networkManager->get(request));
    const ReplyBody body = readReply(*reply, kMaxAnswerBytes, timeout);
    if (body.end == ReplyBody::Abandoned)
        return {};
    const std::optional<QJsonObject> answer = successfulAnswer(*reply, body);
    *ok = answer.has_value();
    return answer.value_or(QJsonObject());
}

std::optional<QJsonObject> NetRequestManager::successfulAnswer(QNetworkReply& reply, const ReplyBody& body)
{
    if (body.end == ReplyBody::TooLarge) {
        qWarning("The server's answer is longer than %lld bytes", static_cast<long long>(kMaxAnswerBytes));
        return std::nullopt;
    }
    if (reply.error() != QNetworkReply::NoError) {
        qWarning() << "request failed:" << logText(reply.errorString());
        qInfo() << "HTTP attribute:" << httpStatus(reply);
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body.bytes);
    if (!document.isObject()) {
        qWarning() << "read json failed:" << logText(body.bytes);
        qCritical() << "HTTP attribute:" << httpStatus(reply);
        return std::nullopt;
    }
    // Only a number says success; a missing code says nothing.
    const QJsonValue code = document.object()["code"];
    if (!code.isDouble() || code.toDouble() != 0) {
        qWarning() << "the server refused the request:" << logText(body.bytes);
        return std::nullopt;
    }
    return document.object();
}

QByteArray NetRequestManager::post(RequestType type, const QJsonObject& body, bool* ok,
                                   std::chrono::milliseconds timeout)
{
    const QUrl url = buildUrl(type);
    if (url.isEmpty())
        return {};
    const qint64 requestTime = QDateTime::currentSecsSinceEpoch();
    const QByteArray content = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Signature", signBody(content, requestTime));
    request.setRawHeader("RequestTime", QByteArray::number(requestTime));

    const std::unique_ptr<QNetworkReply> reply(m_networkManager->post(request, content));
    const ReplyBody answer = readReply(*reply, kMaxAnswerBytes, timeout);
    if (answer.end == ReplyBody::Abandoned)
        return {};
    *ok = successfulAnswer(*reply, answer).has_value();
    if (answer.end == ReplyBody::TooLarge)
        return "the answer is too large";
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString().toUtf8();
    return answer.bytes;
}

QString NetRequestManager::uploadLogArchive(const StsCredentials& credentials, const QString& filePath)
{
    const QString key = createUuidString() + ".zip";
    return putObject(credentials, key, filePath) ? key : QString();
}
