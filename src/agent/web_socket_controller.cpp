#include "agent/web_socket_controller.h"

#include "agent/failure.h"
#include "agent/gateway_codec.h"
#include "core/shown_text.h"

#include <QDebug>
#include <QJsonDocument>

using namespace WebsocketDomain;

namespace {

constexpr char kNoPort[] = "WebSocket client is not available.";

QJsonObject payloadToObject(const QJsonValue& payload)
{
    if (payload.isObject() || payload.isNull() || payload.isUndefined())
        return payload.toObject();
    return {{"value", payload}};
}

/// A bare text as the payload serves for any field.
QString readPayloadString(const QJsonObject& payload, const QString& key)
{
    return payload[payload[key].isString() ? key : "value"].toString();
}

bool isHttpUrl(const QString& text)
{
    const QUrl url(text);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "http" || url.scheme() == "https");
}

} // namespace

const char* connectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Disconnected:
        return "Disconnected";
    case ConnectionState::Connecting:
        return "Connecting";
    case ConnectionState::Connected:
        return "Connected";
    case ConnectionState::Closing:
        return "Closing";
    }
    return "Unknown";
}

WebSocketController::WebSocketController(std::unique_ptr<IWebSocketClientPort> port, QObject* parent)
    : QObject(parent)
    , m_port(std::move(port))
{
    if (m_port)
        m_port->setEventHandler([this](const ClientEvent& event) { handleClientEvent(event); });
}

WebSocketController::~WebSocketController()
{
    if (m_port)
        m_port->setEventHandler({});
    close();
}

bool WebSocketController::open(const QUrl& url, QString* error)
{
    return m_port ? m_port->open(url, error) : failWith(error, kNoPort);
}

void WebSocketController::close()
{
    if (m_port)
        m_port->close();
}

ConnectionState WebSocketController::state() const
{
    return m_port ? m_port->state() : ConnectionState::Disconnected;
}

bool WebSocketController::sendTextMessage(const QString& text, QString* error)
{
    if (!m_port)
        return failWith(error, kNoPort);
    if (text.isEmpty())
        return failWith(error, "Message cannot be empty.");
    return m_port->sendText(text, error);
}

bool WebSocketController::sendCommand(const QString& type, const QJsonObject& payload, QString* error)
{
    if (type.trimmed().isEmpty())
        return failWith(error, "Command type cannot be empty.");
    const QJsonObject command{{"id", QString::number(m_nextCommandId)}, {"type", type}, {"payload", payload}};
    if (!sendTextMessage(toCompactJson(command), error))
        return false;
    ++m_nextCommandId;
    return true;
}

void WebSocketController::handleClientEvent(const ClientEvent& event)
{
    switch (event.type) {
    case ClientEventType::StateChanged:
        updateState(event.state);
        break;
    case ClientEventType::Connected:
        updateState(ConnectionState::Connected);
        emit connected();
        break;
    case ClientEventType::Disconnected:
        updateState(ConnectionState::Disconnected);
        emit disconnected();
        break;
    case ClientEventType::TextMessage:
        emit textMessageReceived(event.text);
        handleTextCommand(event.text);
        break;
    case ClientEventType::BinaryMessage:
        emit binaryMessageReceived(event.data);
        break;
    case ClientEventType::Error:
        emit errorOccurred("WebSocket Error", event.errorString);
        break;
    }
}

void WebSocketController::updateState(ConnectionState state)
{
    if (std::exchange(m_lastState, state) != state)
        emit stateChanged(state);
}

void WebSocketController::handleTextCommand(const QString& text)
{
    const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!command["type"].isString())
        return;
    const QString type = command["type"].toString();
    const QJsonObject payload = payloadToObject(command["payload"]);
    emit commandReceived(type, payload);
    handleBuiltinCommand(type, payload);
}

void WebSocketController::handleBuiltinCommand(const QString& type, const QJsonObject& payload)
{
    if (type == "show_message") {
        const QString title = readPayloadString(payload, "title");
        const QString message = readPayloadString(payload, "message");
        emit messageBoxRequested(title.isEmpty() ? "WebSocket" : title,
                                 message.isEmpty() ? "(empty message)" : message);
    } else if (type == "set_window_title") {
        if (const QString title = shownLine(readPayloadString(payload, "title")); !title.isEmpty())
            emit windowTitleChangeRequested(title);
    } else if (type == "open_url") {
        const QString url = readPayloadString(payload, "url");
        if (isHttpUrl(url))
            emit openUrlRequested(url);
        else if (!url.isEmpty())
            qInfo() << "IGNORED open_url: unsupported URL";
    } else if (type == "ping") {
        sendCommand("pong", {{"source", "qt-window"}});
    }
}
