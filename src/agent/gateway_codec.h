#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The JSON texts that pass between the desktop and the agent's gateway. Stateless; any thread.

enum class GatewayMessageKind { Invalid, Event, RequestError, DesktopEvent, InvalidDesktopEvent };
enum class GatewayModule { Unknown, Gateway, User, Gui };
enum class DesktopRelayKind { Unknown, DialogOpen, FileRead };
enum class DesktopParseResult { NotDesktopEvent, Parsed, BadPayload };

struct GatewayEvent {
    GatewayModule module = GatewayModule::Unknown;
    QString name;
    /// The gateway's state, the user's credit or the task's action, which the chat window and the task tip
    /// show: so on one line and within a bound. Else empty.
    QString value;
};

struct GatewayRequestError {
    QString requestId;
    QString message;
};

/// A request of the agent's page to the desktop.
struct DesktopRelayEvent {
    DesktopRelayKind kind = DesktopRelayKind::Unknown;
    QString action;
    QString relayId;
    QString token;
    bool multiSelections = false;
};

/// `kind` says which of the parts is valid.
struct GatewayMessage {
    GatewayMessageKind kind = GatewayMessageKind::Invalid;
    GatewayEvent event;
    GatewayRequestError requestError;
    DesktopRelayEvent desktopEvent;
    QString errorText;
};

struct DesktopFileEntry {
    QString token;
    QString fileName;
    QString mimeType;
    qint64 fileSize = 0;
};

struct DesktopDialogResult {
    QString relayId;
    bool canceled = false;
    QList<DesktopFileEntry> files;
};

struct DesktopFileReadChunk {
    QString relayId;
    QString token;
    QString fileName;
    QString mimeType;
    qint64 fileSize = 0;
    int totalChunks = 0;
    QString base64Chunk;
    int chunkIndex = 0;
    bool done = false;
};

GatewayMessage parseGatewayMessage(const QString& text);
GatewayModule gatewayModuleFromName(const QString& name);

// Each resets its output first. Those for events and request errors log the check that failed.
bool parseGatewayEvent(const QString& text, GatewayEvent& event);
bool parseGatewayEventObject(const QJsonObject& object, GatewayEvent& event);
bool parseGatewayRequestError(const QString& text, GatewayRequestError& error);
bool parseGatewayRequestErrorObject(const QJsonObject& object, GatewayRequestError& error);
DesktopParseResult parseDesktopRelayEvent(const QString& text, DesktopRelayEvent& event,
                                          QString* errorText = nullptr);
DesktopParseResult parseDesktopRelayEventObject(const QJsonObject& object, DesktopRelayEvent& event,
                                                QString* errorText = nullptr);

QString toCompactJson(const QJsonObject& object);
QString buildGatewayAuthMessage(const QString& key, const QString& peer);
QString buildGatewayTaskCommand(const QString& taskId, const QString& channel);
QString buildDesktopRelayEnvelope(const QString& channel, const QJsonObject& payload);
QString buildDesktopDialogResult(const DesktopDialogResult& result);
QString buildDesktopFileReadChunk(const DesktopFileReadChunk& chunk);
QString buildDesktopFileReadError(const QString& relayId, const QString& token, const QString& errorText);
