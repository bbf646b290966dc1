#pragma once

#include "agent/web_socket_port.h"

#include <QTimer>
#include <QWebSocket>

/// The port over Qt's WebSocket. It calls its handler from within the socket's signals.
class WebSocketClient : public QObject, public IWebSocketClientPort {
    Q_OBJECT

public:
    /// A longer message ends the connection.
    static constexpr qint64 kMaxIncomingMessageBytes = 16 << 20;
    static constexpr std::chrono::milliseconds kHandshakeTimeout{10'000};

    /// A peer that takes longer than `handshakeTimeout` to open or to close is cut off.
    explicit WebSocketClient(std::chrono::milliseconds handshakeTimeout = kHandshakeTimeout);
    ~WebSocketClient() override;

    void setEventHandler(EventHandler handler) override { m_handler = std::move(handler); }
    bool open(const QUrl& url, QString* error) override;
    void close() override;
    bool sendText(const QString& text, QString* error) override;
    bool sendBinary(const QByteArray& data, QString* error) override;
    bool isConnected() const override;
    WebsocketDomain::ConnectionState state() const override;
    qint64 backlogBytes() const override;

private:
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onHandshakeTimeout();
    void report(const WebsocketDomain::ClientEvent& event) const;

    EventHandler m_handler;
    QTimer m_handshakeTimer;
    QWebSocket m_socket;
};
