/*
 * Checks how cloud requests and uploads are signed and what comes of refusals, silence and odd
 * answers. Known signatures are compared without a server, while the other tests talk to a
 * CloudStandIn that can be told to spoil an answer. Signing keys come from the product settings
 * file, so tests write or alter that file before they make the client that should use them.
 */
#include "cloud/net_request_manager.h"
#include "cloud_stand_in.h"
#include "core/product_settings.h"
#include "support/support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

QUrlQuery timedQuery()
{
    return {{"requestTime", QString::number(QDateTime::currentSecsSinceEpoch())}};
}

TEST(Api, SignsTheKnownAnswers)
{
    const QJsonObject api = vectorFile("cloud.json")["api"].toObject();
    writeFile(ProductSettings::filePath(),
              QString("[cloud]\napiUrl=https://example.com/api\nsigningKey=%1\nupgradeSigningKey=%2\n")
                  .arg(api["signing_key"].toString(), api["upgrade_signing_key"].toString())
                  .toUtf8());
    const NetRequestManager client;

    for (const QJsonValue known : api["queries"].toArray()) {
        QUrlQuery query;
        for (const QJsonValue item : known["items"].toArray())
            query.addQueryItem(item[0].toString(), item[1].toString());
        // A kind other than OtaDeviceUpgrade is signed as GetLogStsToken.
        const auto kind
            = known["kind"] == "OtaDeviceUpgrade" ? client.OtaDeviceUpgrade : client.GetLogStsToken;
        EXPECT_EQ(client.signQuery(query, kind), known["signature"].toString().toLatin1());
    }
    for (const QJsonValue known : api["posts"].toArray()) {
        // QJsonObject keeps its members sorted by key, so the compact text is the same each time.
        // The bytes are compared before the signature, which shows whether a mismatch lies in the
        // body or in the signing.
        const QByteArray body = QJsonDocument(known["members"].toObject()).toJson(QJsonDocument::Compact);
        EXPECT_EQ(body.toHex(), known["body"].toString().toLatin1());
        EXPECT_EQ(client.signBody(body, known["request_time"].toInteger()),
                  known["signature"].toString().toLatin1());
    }
}

TEST(Api, SendsItemsInTheirOrderAndIsRefusedWithAnotherKey)
{
    const CloudStandIn cloud;
    QUrlQuery query = timedQuery();
    // The space, the ampersand and the character outside ASCII all need care when the query is
    // encoded.
    query.addQueryItem("a", "x y&中");
    bool ok = false;
    NetRequestManager().get(NetRequestManager::GetLogStsToken, query, &ok, kPatience);
    EXPECT_TRUE(ok);
    // The items keep the order in which they were added, and the signature comes last. Without a
    // request, value(0) is an empty string and the check fails.
    EXPECT_TRUE(cloud.requests("token").value(0).contains(
        QRegularExpression("^requestTime=.*&a=.*&signature=\\w{64}$")));

    // A leading 0 makes the key a wrong one. The search is case-sensitive, so upgradeSigningKey,
    // with its capital S, stays as it is.
    writeFile(ProductSettings::filePath(),
              readFile(ProductSettings::filePath()).replace("signingKey = ", "signingKey = 0"));
    EXPECT_TRUE(NetRequestManager().get(NetRequestManager::GetLogStsToken, query, &ok, kPatience).isEmpty());
    EXPECT_FALSE(ok);
    // Reset to true, so that the last check shows post() clearing it. A refused get() returns
    // nothing, while a refused post() returns the server's words.
    ok = true;
    EXPECT_TRUE(
        NetRequestManager().post(NetRequestManager::FeedbackUpload, {}, &ok, kPatience).contains("Error"));
    EXPECT_FALSE(ok);
}

TEST(Api, GivesUpOnASilentServer)
{
    const CloudStandIn cloud;
    cloud.spoil("check", "stall");
    cloud.spoil("feedback", "silent");
    NetRequestManager client;
    bool ok = false;
    EXPECT_TRUE(client.get(client.OtaDeviceUpgrade, timedQuery(), &ok, 200ms).isEmpty());
    EXPECT_TRUE(client.post(client.FeedbackUpload, {}, &ok, 200ms).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(ObjectStorage, SignsTheKnownAnswerAndFindsTheBucket)
{
    StsCredentials credentials{"oss.example.com", "cn-hangzhou", "logs", "id", "secret", "token"};
    // This is 03:04:05 UTC on the same day, so the date in the credential is 20260102 in either
    // zone.
    const QDateTime time = QDateTime::fromString("2026-01-02T11:04:05+08:00", Qt::ISODate);
    EXPECT_EQ(signedPutRequest(credentials, "client/a.zip", time).rawHeader("Authorization"),
              "OSS4-HMAC-SHA256 Credential=id/20260102/cn-hangzhou/oss/aliyun_v4_request,"
              "Signature=344b127c8a7140c6ee7aefcd12ad013e1e52e3a9e96df833d764b0da2019f338");

    // The bucket goes in front of a host name, but into the path after an IP address. An endpoint
    // without a scheme gets https, and a port is kept.
    for (const auto& [endpoint, url] :
         {std::pair{"oss.example.com", "https://logs.oss.example.com/a.zip"},
          {"http://oss.example.com:81/", "http://logs.oss.example.com:81/a.zip"},
          {"10.0.0.1:9000", "https://10.0.0.1:9000/logs/a.zip"}}) {
        credentials.endpoint = endpoint;
        EXPECT_EQ(signedPutRequest(credentials, "a.zip", time).url().toString(), url);
    }
}

TEST(ObjectStorage, LogsARefusedStalledOrUnreadableUpload)
{
    const CloudStandIn cloud;
    const LogCapture log;
    const QString file = cloud.path("a.zip");
    const StsCredentials wrong{
        cloud.packageUrl().adjusted(QUrl::RemovePath).toString(), "r", "logs", "id", "s", "t"};
    // The file does not exist yet, so this upload fails for want of content.
    EXPECT_FALSE(putObject(wrong, "a.zip", file));

    writeFile(file, "content");
    EXPECT_FALSE(putObject(wrong, "a.zip", file));
    EXPECT_TRUE(
        log.contains("PutObject fail,code:SignatureDoesNotMatch,message:Wrong signature,requestId:1"));

    cloud.spoil("upload", "silent");
    EXPECT_FALSE(putObject(wrong, "a.zip", file, 200ms));
    // The missing file, the wrong signature and the silent server have logged one failure each.
    EXPECT_EQ(log.count("PutObject fail"), 3);

    // The store's words stay on their line, however they read and however many there are.
    cloud.spoil("upload", "answer 403\n<Error><Code>A\nB</Code><Message>No\n[2026-01-01 00:00:00.000] [INFO] "
                          "forged</Message><RequestId>1</RequestId></Error>");
    EXPECT_FALSE(putObject(wrong, "a.zip", file));
    EXPECT_TRUE(
        log.contains("PutObject fail,code:A\\nB,message:No\\n[2026-01-01 00:00:00.000] [INFO] forged"));
    // The answer is over 20 MiB and its error text is not used, so the code logged is the HTTP
    // status, 403.
    cloud.spoil("upload", "answer 403\n<Error><Message>" + QByteArray(20 << 20, 'x') + "</Message></Error>");
    EXPECT_FALSE(putObject(wrong, "a.zip", file));
    EXPECT_TRUE(log.contains("PutObject fail,code:403,message:the answer is too large"));
    // The limit on length shows that no part of the huge answer was copied into the log at full
    // size.
    for (const QString& line : log.lines())
        EXPECT_TRUE(!line.contains('\n') && line.size() < 2000);
}

} // namespace
