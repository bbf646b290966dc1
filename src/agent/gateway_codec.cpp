/*
 * Translates between the gateway's JSON texts and the program's structures. Incoming text is
 * parsed once into an object, then tried as a desktop request, an event and a request error, in
 * that order. The parsers clear their output first and fill it in on success, so a failed parse
 * leaves no half-read data there. Desktop requests hand their complaint back to the caller, while
 * events and request errors log theirs here. Outgoing messages are built as objects and written as
 * compact JSON.
 */
#include "agent/gateway_codec.h"

#include "core/log_text.h"
#include "core/shown_text.h"
#include "core/uuid.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

constexpr QLatin1String kDesktopPrefix("desktop:");
constexpr char kFileReadResult[] = "desktop:file-read-result";
constexpr char kRootIsNoObject[] = "the json root node is not an object";

// Gives false so that a parser can log its complaint and fail in one statement.
bool reject(const char* reason)
{
    qWarning() << reason;
    return false;
}

// Sets `problem` only on failure. Valid JSON with another root, such as `[1]`, has no parser error
// and gets the fixed text; broken JSON gets the parser's own.
std::optional<QJsonObject> parseRoot(const QString& text, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (document.isObject())
        return document.object();
    problem = error.error == QJsonParseError::NoError ? kRootIsNoObject : error.errorString();
    return std::nullopt;
}

std::optional<QJsonObject> parseRootOrWarn(const QString& text)
{
    QString problem;
    auto root = parseRoot(text, problem);
    if (problem == kRootIsNoObject)
        qWarning() << kRootIsNoObject;
    else if (!root)
        qWarning() << "json parsing failed:" << logText(problem);
    return root;
}

/// Reads a member that must be a text and not blank. Gives the complaint about it, or nothing.
QString readText(const QJsonValue& member, const QString& subject, QString& text)
{
    if (!member.isString())
        return subject + " is not a string";
    text = member.toString().trimmed();
    return text.isEmpty() ? subject + " is empty" : QString();
}

// An empty complaint gives true without logging; otherwise reject() logs it and supplies the
// false.
bool readTextOrWarn(const QJsonValue& member, const QString& subject, QString& text)
{
    const QString complaint = readText(member, subject, text);
    return complaint.isEmpty() || reject(qUtf8Printable(complaint));
}

std::optional<QJsonObject> readEventDataObject(const QJsonObject& object)
{
    if (object["data"].isObject())
        return object["data"].toObject();
    qWarning() << "event data is not an object";
    return std::nullopt;
}

std::optional<QString> readEventDataString(const QJsonObject& object, const QString& key)
{
    const auto data = readEventDataObject(object);
    if (!data)
        return std::nullopt;
    const QJsonValue member = data->value(key);
    // A member that is missing or of another type converts to an empty text, so it fails here
    // together with a blank one. The warning then tells the two apart: `5` is not a string, `" "`
    // is empty.
    if (const QString text = member.toString().trimmed(); !text.isEmpty())
        return text;
    qWarning() << (member.isString() ? "event data field is empty:" : "event data field is not a string:")
               << logText(key);
    return std::nullopt;
}

std::optional<QString> readCredit(const QJsonObject& object)
{
    const auto data = readEventDataObject(object);
    if (!data)
        return std::nullopt;
    // Two decimals at all times: 12.5 becomes "12.50".
    if (const QJsonValue credit = data->value("credit"); credit.isDouble())
        return QString::number(credit.toDouble(), 'f', 2);
    qWarning() << "user credit is not a number";
    return std::nullopt;
}

// No value at all means that the event is malformed and must be refused. An event of a known
// module with a name not listed here is accepted, with an empty value.
std::optional<QString> readEventValue(const QJsonObject& object, GatewayModule module, const QString& name)
{
    if (module == GatewayModule::Gateway && name == "status")
        return readEventDataString(object, "state");
    if (module == GatewayModule::User && name == "credit")
        return readCredit(object);
    if (module == GatewayModule::Gui && name == "action")
        return readEventDataString(object, "action");
    return QString();
}

QString readDialogOpen(const QJsonObject& data, DesktopRelayEvent& event)
{
    event.kind = DesktopRelayKind::DialogOpen;
    if (QString complaint = readText(data["relayId"], "desktop dialog relayId", event.relayId);
        !complaint.isEmpty())
        return complaint;
    const QJsonValue multiple = data["multiSelections"];
    // The member may be left out, which counts as false. An explicit null is neither undefined nor
    // a boolean and is refused.
    if (!multiple.isUndefined() && !multiple.isBool())
        return "desktop dialog multiSelections is not a boolean";
    event.multiSelections = multiple.toBool();
    return {};
}

// May leave `event` partly filled when it complains; parseDesktopRelayEventObject() passes in a
// local one and discards it then.
QString readFileRead(const QJsonObject& data, DesktopRelayEvent& event)
{
    event.kind = DesktopRelayKind::FileRead;
    const QString complaint = readText(data["relayId"], "desktop file read relayId", event.relayId);
    return complaint.isEmpty() ? readText(data["token"], "desktop file read token", event.token) : complaint;
}

// Gives the complaint, or nothing. An unknown action is no error here: its kind stays unset and
// the relay decides what to do with it. Its data must be an object all the same.
QString readDesktopRequest(const QJsonValue& data, DesktopRelayEvent& event)
{
    if (event.action.isEmpty())
        return "desktop event action is empty";
    if (!data.isObject())
        return "desktop event data is not an object";
    if (event.action == "dialog-open")
        return readDialogOpen(data.toObject(), event);
    if (event.action == "file-read")
        return readFileRead(data.toObject(), event);
    return {};
}

} // namespace

// The kind is set only when a payload was read; otherwise it keeps its initial value and
// `errorText` says why.
GatewayMessage parseGatewayMessage(const QString& text)
{
    GatewayMessage message;
    const auto root = parseRoot(text, message.errorText);
    if (!root)
        return message;

    // Must come before the test for eventName, which desktop requests carry as well. As an
    // ordinary event, "desktop:file-read" would be refused for its unknown module.
    const auto desktop = parseDesktopRelayEventObject(*root, message.desktopEvent, &message.errorText);
    if (desktop != DesktopParseResult::NotDesktopEvent) {
        message.kind = desktop == DesktopParseResult::Parsed ? GatewayMessageKind::DesktopEvent
                                                             : GatewayMessageKind::InvalidDesktopEvent;
    } else if (root->contains("eventName")) {
        if (parseGatewayEventObject(*root, message.event))
            message.kind = GatewayMessageKind::Event;
        else
            message.errorText = "invalid event payload";
    } else if (root->contains("requestId")) {
        if (parseGatewayRequestErrorObject(*root, message.requestError))
            message.kind = GatewayMessageKind::RequestError;
        else
            message.errorText = "invalid request error payload";
    } else {
        message.errorText = "unsupported json payload";
    }
    return message;
}

// Compares exactly, including case: "Gui" is Unknown.
GatewayModule gatewayModuleFromName(const QString& name)
{
    if (name == "gateway")
        return GatewayModule::Gateway;
    if (name == "user")
        return GatewayModule::User;
    return name == "gui" ? GatewayModule::Gui : GatewayModule::Unknown;
}

bool parseGatewayEvent(const QString& text, GatewayEvent& event)
{
    event = {};
    const auto root = parseRootOrWarn(text);
    return root && parseGatewayEventObject(*root, event);
}

bool parseGatewayEventObject(const QJsonObject& object, GatewayEvent& event)
{
    event = {};
    if (!object.contains("eventName"))
        return reject("eventName is not exist");
    QString eventName;
    if (!readTextOrWarn(object["eventName"], "eventName", eventName))
        return false;
    // Exactly one colon is allowed: "gui:action" splits into "gui" and "action", while "gui" and
    // "gui:a:b" are refused.
    if (eventName.count(':') != 1)
        return reject("invalid data format");

    const QString moduleName = eventName.section(':', 0, 0).trimmed();
    const QString name = eventName.section(':', 1).trimmed();
    // The colon count lets ":status" and "gui: " through, and one half of each is empty.
    if (moduleName.isEmpty() || name.isEmpty()) {
        qInfo() << "the eventName parsing result is empty:" << logText(eventName);
        return false;
    }
    const GatewayModule module = gatewayModuleFromName(moduleName);
    if (module == GatewayModule::Unknown) {
        qWarning() << "unsupported event module:" << logText(moduleName);
        return false;
    }
    const auto value = readEventValue(object, module, name);
    // `event` is written at this point alone, after every check, so a refused event stays cleared.
    if (value)
        event = {module, name, shownLine(*value)};
    return value.has_value();
}

bool parseGatewayRequestError(const QString& text, GatewayRequestError& error)
{
    error = {};
    const auto root = parseRootOrWarn(text);
    return root && parseGatewayRequestErrorObject(*root, error);
}

// Reads into a local copy, so that a request id with a bad message after it does not reach the
// caller. A payload without "error" fails without a warning of its own.
bool parseGatewayRequestErrorObject(const QJsonObject& object, GatewayRequestError& error)
{
    error = {};
    GatewayRequestError parsed;
    if (!readTextOrWarn(object["requestId"], "requestId", parsed.requestId) || !object.contains("error"))
        return false;
    if (!object["error"].isObject())
        return reject("error is not an object");
    // A missing message reads as undefined, which is reported as not being a string.
    if (!readTextOrWarn(object["error"]["message"], "error message", parsed.message))
        return false;
    error = parsed;
    return true;
}

// Text that is not a JSON object turns into an empty object here, so it is reported as
// NotDesktopEvent and without an error text.
DesktopParseResult parseDesktopRelayEvent(const QString& text, DesktopRelayEvent& event, QString* errorText)
{
    return parseDesktopRelayEventObject(QJsonDocument::fromJson(text.toUtf8()).object(), event, errorText);
}

// `errorText` may be null. It is cleared at the start, so text left in it afterwards belongs to
// this call.
DesktopParseResult parseDesktopRelayEventObject(const QJsonObject& object, DesktopRelayEvent& event,
                                                QString* errorText)
{
    event = {};
    if (errorText)
        errorText->clear();
    const QString eventName = object["eventName"].toString().trimmed();
    if (!eventName.startsWith(kDesktopPrefix))
        return DesktopParseResult::NotDesktopEvent;

    // "desktop: file-read" gives the action "file-read". A bare "desktop:" gives an empty action,
    // which readDesktopRequest() refuses.
    DesktopRelayEvent parsed{.action = eventName.mid(kDesktopPrefix.size()).trimmed()};
    if (const QString complaint = readDesktopRequest(object["data"], parsed); !complaint.isEmpty()) {
        if (errorText)
            *errorText = complaint;
        return DesktopParseResult::BadPayload;
    }
    event = parsed;
    return DesktopParseResult::Parsed;
}

QString toCompactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A blank peer is left out of the message altogether; the key is passed on unchanged.
QString buildGatewayAuthMessage(const QString& key, const QString& peer)
{
    QJsonObject message{{"auth", key}};
    if (const QString name = peer.trimmed(); !name.isEmpty())
        message["peer"] = name;
    return toCompactJson(message);
}

// The task's own id serves as the request id here, whereas a desktop reply gets a new one.
QString buildGatewayTaskCommand(const QString& taskId, const QString& channel)
{
    return toCompactJson({{"requestId", taskId}, {"channel", channel}});
}

// The payload is the single element of the "args" array. The request id is new for each message,
// so a reply is tied to its request by the relayId inside the payload.
QString buildDesktopRelayEnvelope(const QString& channel, const QJsonObject& payload)
{
    return toCompactJson(
        {{"requestId", createUuidString()}, {"channel", channel}, {"args", QJsonArray{payload}}});
}

// A cancelled dialog still carries "files", as an empty array.
QString buildDesktopDialogResult(const DesktopDialogResult& result)
{
    QJsonArray files;
    for (const DesktopFileEntry& file : result.files) {
        files.append(QJsonObject{{"token", file.token},
                                 {"fileName", file.fileName},
                                 {"mimeType", file.mimeType},
                                 {"fileSize", file.fileSize}});
    }
    return buildDesktopRelayEnvelope(
        "desktop:dialog-result",
        {{"relayId", result.relayId}, {"canceled", result.canceled}, {"files", files}});
}

// The index counts from 0 and the number from 1: the last of two chunks has chunkIndex 1,
// chunkNumber 2 and done true.
QString buildDesktopFileReadChunk(const DesktopFileReadChunk& chunk)
{
    return buildDesktopRelayEnvelope(kFileReadResult, {{"relayId", chunk.relayId},
                                                       {"token", chunk.token},
                                                       {"success", true},
                                                       {"fileName", chunk.fileName},
                                                       {"mimeType", chunk.mimeType},
                                                       {"fileSize", chunk.fileSize},
                                                       {"totalChunks", chunk.totalChunks},
                                                       {"base64Chunk", chunk.base64Chunk},
                                                       {"chunkIndex", chunk.chunkIndex},
                                                       {"chunkNumber", chunk.chunkIndex + 1},
                                                       {"done", chunk.done}});
}

// Goes out on the same channel as the chunks; "success" tells the two apart.
QString buildDesktopFileReadError(const QString& relayId, const QString& token, const QString& errorText)
{
    return buildDesktopRelayEnvelope(
        kFileReadResult, {{"relayId", relayId}, {"token", token}, {"success", false}, {"error", errorText}});
}
