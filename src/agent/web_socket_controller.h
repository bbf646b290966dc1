#pragma once

#include "agent/web_socket_port.h"

#include <QJsonObject>
#include <QObject>

#include <memory>
#include <optional>

const char* connectionStateName(WebsocketDomain::ConnectionState state);

/// Turns a port's events into signals, and understands the commands {type, payload, id} among its texts.
/// It neither reconnects nor authenticates. One thread.
class WebSocketController : public QObject {
    Q_OBJECT

public:
    explicit WebSocketController(std::unique_ptr<IWebSocketClientPort> port, QObject* parent = nullptr);
    ~WebSocketController() override;

    bool open(const QUrl& url, QString* error = nullptr);
    void close();
    bool isConnected() const { return m_port && m_port->isConnected(); }
    WebsocketDomain::ConnectionState state() const;
    qint64 backlogBytes() const { return m_port ? m_port->backlogBytes() : 0; }
    bool sendTextMessage(const QString& text, QString* error = nullptr);
    bool sendCommand(const QString& type, const QJsonObject& payload, QString* error = nullptr);

signals:
    void connected();
    void disconnected();
    /// Once for each change, however often the port reports it.
    void stateChanged(WebsocketDomain::ConnectionState state);
    void errorOccurred(const QString& title, const QString& message);
    void textMessageReceived(const QString& message);
    void binaryMessageReceived(const QByteArray& message);
    void commandReceived(const QString& type, const QJsonObject& payload);
    void messageBoxRequested(const QString& title, const QString& message);
    void windowTitleChangeRequested(const QString& title);
    void openUrlRequested(const QString& url);

private:
    void handleClientEvent(const WebsocketDomain::ClientEvent& event);
    void updateState(WebsocketDomain::ConnectionState state);
    void handleTextCommand(const QString& text);
    void handleBuiltinCommand(const QString& type, const QJsonObject& payload);

    const std::unique_ptr<IWebSocketClientPort> m_port;
    int m_nextCommandId = 1;
    std::optional<WebsocketDomain::ConnectionState> m_lastState;
};
