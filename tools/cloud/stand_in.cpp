/*
 * Answers HTTP requests as an API server and an object store would. `answer` finds the route by
 * method and path, logs the request, runs the route's handler and hands the result to `spoil`,
 * which replaces or degrades it if a file under "faults/" names that step. A client gets its
 * upload credentials from the token step, and `upload` then checks the request against the same
 * grant. Nothing is cached between requests, so a change to the folder's files shows in the next
 * answer.
 */
#include "stand_in.h"

#include "signatures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

const QByteArray kSigningKey = "1e4ef3ef29f7d7557c157a109b7c9a5db47dc57c8d1ec3cffabb7ded504d55eb";
const QByteArray kUpgradeSigningKey = "a9efa776013217114995b3780e84811035b211a891b98f803378e5b8bceb6f4a";
const Grant kGrant{"test-region", "test-id", "test-secret", "test/token+1="};

// Sent for every failed signature check, also by the handlers that otherwise answer in JSON.
const Response kBadSignature{403,
                             "<Error><Code>SignatureDoesNotMatch</Code><Message>Wrong signature</Message>"
                             "<RequestId>1</RequestId></Error>"};

// Called without data it gives {"code":0,"data":{}}, which `check` uses to say that there is no
// package.
Response success(const QJsonObject& data = {})
{
    return {.body = QJsonDocument(QJsonObject{{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact)};
}

} // namespace

StandIn::StandIn(const QString& folder, const QString& origin)
    : m_folder(folder)
    , m_origin(origin)
{
    // `write` makes no folders and ends the process when it fails, so this one must exist first.
    // `mkpath` also makes the state folder itself.
    m_folder.mkpath("objects");
}

QByteArray StandIn::productSettings() const
{
    // The "/api" added to the origin is the prefix that the API routes in `answer` begin with.
    return "[cloud]\napiUrl = " + m_origin.toUtf8() + "/api\nsigningKey = " + kSigningKey
           + "\nupgradeSigningKey = " + kUpgradeSigningKey + '\n';
}

Response StandIn::answer(const Request& request) const
{
    struct Route {
        const char* step;
        const char* target; ///< method and path, without an object's key
        Response (StandIn::*handle)(const Request&) const;
    };
    static constexpr Route routes[] = {
        {"check", "GET /api/ota/device/upgrade", &StandIn::check},
        {"download", "GET /package.zip", &StandIn::download},
        {"token", "GET /api/operation/api/feedback/getLogStsToken", &StandIn::token},
        {"upload", "PUT /logs/", &StandIn::upload},
        {"feedback", "POST /api/operation/api/feedback/upload", &StandIn::feedback},
    };

    // A PUT loses the last part of its path, so "/logs/a.zip" matches the target "/logs/" whatever
    // the object's name. "/logs/x/a.zip" leaves "/logs/x/" and gets a 404.
    const QString path
        = request.url.adjusted(request.method == "PUT" ? QUrl::RemoveFilename : QUrl::None).path();
    for (const Route& route : routes) {
        if (request.method + ' ' + path.toUtf8() == route.target) {
            // `write` replaces a file as a whole, so a line is added by writing the old log again
            // with it. This comes before the handler, so refused requests are logged too; requests
            // without a route are not.
            write("requests", read("requests") + route.step + ' ' + request.url.query().toUtf8() + '\n');
            // The handler has done its work before the fault is applied: an upload is stored even
            // when its answer is spoilt.
            return spoil(route.step, (this->*route.handle)(request));
        }
    }
    return {.status = 404};
}

Response StandIn::check(const Request& request) const
{
    if (!hasSignedQuery(request, kUpgradeSigningKey))
        return kBadSignature;
    if (!m_folder.exists("package.zip"))
        return success();
    return success({
        {"versionTag", "9.0.0"},
        {"description", "<p>A package from the <b>stand-in</b> server.</p><p>来自测试服务器的更新包。</p>"},
        {"completePackage", QJsonObject{{"url", m_origin + "/package.zip"}}},
    });
}

Response StandIn::download(const Request&) const
{
    // A package that is not there reads as empty, so the 404 has no body.
    return {m_folder.exists("package.zip") ? 200 : 404, read("package.zip")};
}

Response StandIn::token(const Request& request) const
{
    if (!hasSignedQuery(request, kSigningKey))
        return kBadSignature;
    const QJsonObject credentials{
        {"accessKeyId", QString(kGrant.keyId)},
        {"accessKeySecret", QString(kGrant.secret)},
        {"securityToken", QString(kGrant.token)},
    };
    return success({
        {"endpoint", m_origin},
        {"region", QString(kGrant.region)},
        {"bucket", "logs"},
        {"credentials", credentials},
    });
}

Response StandIn::upload(const Request& request) const
{
    if (!isAuthorizedPut(request, kGrant))
        return kBadSignature;
    write("objects/" + request.url.fileName(), request.body);
    return {};
}

Response StandIn::feedback(const Request& request) const
{
    // The type must match exactly; one with a charset after it is refused with the same signature
    // error.
    if (!hasSignedBody(request, kSigningKey) || request.headers["content-type"] != "application/json")
        return kBadSignature;
    write("feedback.json", request.body);
    return success();
}

Response StandIn::spoil(const QString& step, Response response) const
{
    // Without a fault file this is empty and the response passes unchanged, as it does for an
    // unknown word.
    const QByteArray fault = read("faults/" + step).trimmed();
    if (fault.startsWith("answer ")) {
        // Read again untrimmed, so that the body keeps its last bytes. "answer 503\nbusy\n" gives
        // status 503 and the body "busy\n".
        const QByteArray spoilt = read("faults/" + step);
        const qsizetype lineEnd = spoilt.indexOf('\n');
        return {.status = spoilt.left(lineEnd).mid(7).toInt(), .body = spoilt.mid(lineEnd + 1)};
    }
    if (fault == "silent")
        response.delivery = Response::Never;
    else if (fault == "stall")
        response.delivery = Response::HalfAndStall;
    else if (fault == "unsized")
        response.delivery = Response::WithoutLength;
    else if (fault == "error")
        response.status = 500;
    else if (fault == "garbage")
        response.body = "<html>Please log in</html>";
    else if (fault == "refuse")
        response.body = R"({"code":1})";
    return response;
}

QByteArray StandIn::read(const QString& name) const
{
    QFile file(m_folder.filePath(name));
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StandIn::write(const QString& name, const QByteArray& content) const
{
    // Not synced to disk, but replaced at once: tests read these files while requests come in.
    const QString path = m_folder.filePath(name);
    // The draft lies beside its target because a rename works only within one file system.
    QFile draft(path + ".new");
    // The flush must come before the rename, or a reader could find the new file still short of
    // its buffered bytes.
    if (!draft.open(QIODevice::WriteOnly) || draft.write(content) != content.size() || !draft.flush()
        || std::rename(qPrintable(draft.fileName()), qPrintable(path)) != 0)
        qFatal("cannot write %s", qPrintable(path));
}
