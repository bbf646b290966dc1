#include "cloud/object_storage.h"

#include "core/log_text.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>

namespace {

constexpr char kAlgorithm[] = "OSS4-HMAC-SHA256";
constexpr char kUnsignedPayload[] = "UNSIGNED-PAYLOAD";
constexpr int kHttpOk = 200;
// The store answers with a short XML text.
constexpr qsizetype kMaxAnswerBytes = 64 * 1024;

using SortedHeaders = QMap<QByteArray, QByteArray>;

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QString resourcePath(const StsCredentials& credentials, const QString& key)
{
    return '/' + credentials.bucket + '/' + key;
}

QUrl objectUrl(const StsCredentials& credentials, const QString& key)
{
    QUrl url(credentials.endpoint.contains("://") ? credentials.endpoint : "https://" + credentials.endpoint);
    if (QHostAddress(url.host()).isNull()) {
        url.setHost(credentials.bucket + '.' + url.host());
        url.setPath('/' + key);
    } else {
        url.setPath(resourcePath(credentials, key));
    }
    return url;
}

QByteArray canonicalRequest(const QString& path, const SortedHeaders& headers)
{
    QByteArray text = "PUT\n" + QUrl::toPercentEncoding(path, "/") + "\n\n";
    for (const auto [name, value] : headers.asKeyValueRange())
        text += name + ':' + value + '\n';
    return text + "\n\n" + kUnsignedPayload;
}

QByteArray authorization(const StsCredentials& credentials, const QByteArray& date, const QByteArray& request)
{
    const QByteArrayList scope{date.left(date.indexOf('T')), credentials.region.toUtf8(), "oss",
                               "aliyun_v4_request"};
    QByteArray key = "aliyun_v4" + credentials.accessKeySecret.toUtf8();
    for (const QByteArray& piece : scope)
        key = hmac(key, piece);

    const QByteArrayList signedLines{kAlgorithm, date, scope.join('/'),
                                     QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex()};
    return kAlgorithm + (" Credential=" + credentials.accessKeyId.toUtf8()) + '/' + scope.join('/')
           + ",Signature=" + hmac(key, signedLines.join('\n')).toHex();
}

void logFailure(const QString& code, const QString& message, const QString& requestId = {})
{
    qWarning().nospace() << "PutObject fail,code:" << logText(code) << ",message:" << logText(message)
                         << ",requestId:" << logText(requestId);
}

void logRefusal(QNetworkReply& reply, const ReplyBody& body)
{
    if (body.end == ReplyBody::TooLarge)
        return logFailure(QString::number(httpStatus(reply)), "the answer is too large");
    QMap<QString, QString> error;
    QXmlStreamReader xml(body.bytes);
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        error[name] = xml.readElementText(QXmlStreamReader::SkipChildElements);
    }
    logFailure(error.value("Code", QString::number(httpStatus(reply))),
               error.value("Message", reply.errorString()), error.value("RequestId"));
}

} // namespace

QNetworkRequest signedPutRequest(const StsCredentials& credentials, const QString& key, const QDateTime& time)
{
    const QByteArray date = time.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1();
    const SortedHeaders headers{
        {"content-type", "application/zip"},
        {"x-oss-content-sha256", kUnsignedPayload},
        {"x-oss-date", date},
        {"x-oss-security-token", credentials.securityToken.toUtf8()},
    };

    QNetworkRequest request(objectUrl(credentials, key));
    for (const auto [name, value] : headers.asKeyValueRange())
        request.setRawHeader(name, value);
    request.setRawHeader(
        "Authorization",
        authorization(credentials, date, canonicalRequest(resourcePath(credentials, key), headers)));
    // A redirection would carry the token to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool putObject(const StsCredentials& credentials, const QString& key, const QString& filePath,
               std::chrono::milliseconds idleTimeout)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        logFailure("FileError", file.errorString());
        return false;
    }

    QNetworkAccessManager network;
    network.setTransferTimeout(static_cast<int>(idleTimeout.count()));
    const std::unique_ptr<QNetworkReply> reply(
        network.put(signedPutRequest(credentials, key, QDateTime::currentDateTimeUtc()), &file));
    const ReplyBody answer = readReply(*reply, kMaxAnswerBytes);
    if (answer.end == ReplyBody::Whole && httpStatus(*reply) == kHttpOk)
        return true;
    logRefusal(*reply, answer);
    return false;
}
