/*
 * Checks the signatures of three kinds of request: a signed query, a signed body and an OSS V4
 * upload. Each check rebuilds the signed message from the request, runs HMAC-SHA256 over it and
 * compares the hex digest with the one sent. The request must also bear a time close to this
 * clock's, so an old one is refused even if its signature matches.
 */
#include "signatures.h"

#include <QDateTime>

#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <array>

namespace {

constexpr qint64 kMaxClockSkewSeconds = 15 * 60;

using Digest = std::array<uchar, SHA256_DIGEST_LENGTH>;

const uchar* raw(const QByteArray& data)
{
    return reinterpret_cast<const uchar*>(data.constData());
}

QByteArray toByteArray(const Digest& digest)
{
    return QByteArrayView(digest).toByteArray();
}

QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    Digest digest;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), raw(message), message.size(),
         digest.data(), nullptr);
    return toByteArray(digest);
}

QByteArray sha256(const QByteArray& message)
{
    Digest digest;
    SHA256(raw(message), message.size(), digest.data());
    return toByteArray(digest);
}

bool isRecent(qint64 seconds)
{
    // The skew may go either way: 899 seconds off passes, 900 does not. A missing time reads as 0
    // and fails.
    return qAbs(QDateTime::currentSecsSinceEpoch() - seconds) < kMaxClockSkewSeconds;
}

} // namespace

bool hasSignedQuery(const Request& request, const QByteArray& key)
{
    QMap<QByteArray, QByteArray> items;
    for (const QByteArray& item : request.url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        const QByteArrayList halves = item.split('=');
        items[QByteArray::fromPercentEncoding(halves[0])] = QByteArray::fromPercentEncoding(halves.value(1));
    }
    // The signature does not cover itself, so it leaves the map before the pairs are joined.
    const QByteArray signature = items.take("signature");

    QByteArrayList pairs;
    // QMap gives its keys in order, so the order in the URL does not matter: b=2&a=1 is signed as
    // a=1&b=2.
    for (const QByteArray& name : items.keys())
        pairs.append(name + '=' + items[name]);
    return isRecent(items.value("requestTime").toLongLong())
           && signature == hmac(key, pairs.join('&')).toHex();
}

bool hasSignedBody(const Request& request, const QByteArray& key)
{
    const qint64 time = request.headers["requesttime"].toLongLong();
    QByteArray message;
    // Eight bytes, lowest first: 258 becomes 02 01 and six zeros.
    for (int shift = 0; shift < 64; shift += 8)
        message += static_cast<char>(time >> shift);
    return isRecent(time) && request.headers["signature"] == hmac(key, message + request.body).toHex();
}

bool isAuthorizedPut(const Request& request, const Grant& grant)
{
    QByteArray canonical = "PUT\n" + request.url.path(QUrl::FullyEncoded).toLatin1() + "\n\n";
    for (const QByteArray& name : request.headers.keys()) {
        if (name == "content-type" || name.startsWith("x-oss-"))
            canonical += name + ':' + request.headers[name] + '\n';
    }
    canonical += "\n\nUNSIGNED-PAYLOAD";

    const QByteArray date = request.headers["x-oss-date"];
    const QByteArray day = date.left(8);
    const QByteArray scope = day + '/' + grant.region + "/oss/aliyun_v4_request";
    // Each raw digest, not its hex form, is the key of the next step, which ties the last key to
    // the day, region and service.
    const QByteArray key
        = hmac(hmac(hmac(hmac("aliyun_v4" + grant.secret, day), grant.region), "oss"), "aliyun_v4_request");
    const QByteArray signature
        = hmac(key, "OSS4-HMAC-SHA256\n" + date + '\n' + scope + '\n' + sha256(canonical).toHex());

    QDateTime time = QDateTime::fromString(date, "yyyyMMdd'T'HHmmss'Z'");
    // The string was parsed as local time; this keeps the clock reading and marks it as UTC.
    time.setTimeSpec(Qt::UTC);
    return isRecent(time.toSecsSinceEpoch()) && request.headers["x-oss-security-token"] == grant.token
           && request.headers["authorization"]
                  == "OSS4-HMAC-SHA256 Credential=" + grant.keyId + '/' + scope
                         + ",Signature=" + signature.toHex();
}
