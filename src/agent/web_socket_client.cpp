#include "agent/web_socket_client.h"

#include "agent/failure.h"

#include <QNetworkProxy>

using namespace WebsocketDomain;

namespace {

constexpr char kNotConnected[] = "WebSocket is not connected.";

ConnectionState toConnectionState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return ConnectionState::Connecting;
    case QAbstractSocket::ConnectedState:
    case QAbstractSocket::BoundState:
    case QAbstractSocket::ListeningState:
        return ConnectionState::Connected;
    case QAbstractSocket::ClosingState:
        return ConnectionState::Closing;
    default:
        return ConnectionState::Disconnected;
    }
}

bool validateWebSocketUrl(const QUrl& url, QString* error)
{
    if (!url.isValid() || url.host().isEmpty())
        return failWith(error, "Please enter a valid WebSocket URL.");
    if (url.scheme() != "ws" && url.scheme() != "wss")
        return failWith(error, "WebSocket URL must use ws:// or wss://.");
    return true;
}

} // namespace

WebSocketClient::WebSocketClient(std::chrono::milliseconds handshakeTimeout)
{
    m_socket.setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    m_socket.setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    m_socket.setProxy(QNetworkProxy::NoProxy); // the gateway is on this machine
    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setInterval(handshakeTimeout);
    connect(&m_handshakeTimer, &QTimer::timeout, this, &WebSocketClient::onHandshakeTimeout);

    connect(&m_socket, &QWebSocket::stateChanged, this, &WebSocketClient::onSocketStateChanged);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        report({ClientEventType::Connected, ConnectionState::Connected});
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        report({ClientEventType::Disconnected, ConnectionState::Disconnected});
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { report({.type = ClientEventType::TextMessage, .text = text}); });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
        report({.type = ClientEventType::BinaryMessage, .data = data});
    });
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this] { report({.type = ClientEventType::Error, .errorString = m_socket.errorString()}); });
}

WebSocketClient::~WebSocketClient()
{
    m_socket.disconnect(this);
    WebSocketClient::close();
}

bool WebSocketClient::open(const QUrl& url, QString* error)
{
    if (!validateWebSocketUrl(url, error))
        return false;
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        return failWith(error, "WebSocket is already active.");
    m_socket.open(url);
    return true;
}

void WebSocketClient::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, "Client closing");
}

bool WebSocketClient::sendText(const QString& text, QString* error)
{
    if (!isConnected())
        return failWith(error, kNotConnected);
    return m_socket.sendTextMessage(text) >= 0 || failWith(error, "Failed to queue WebSocket text message.");
}

bool WebSocketClient::sendBinary(const QByteArray& data, QString* error)
{
    if (!isConnected())
        return failWith(error, kNotConnected);
    return m_socket.sendBinaryMessage(data) >= 0
           || failWith(error, "Failed to queue WebSocket binary message.");
}

bool WebSocketClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

ConnectionState WebSocketClient::state() const
{
    return toConnectionState(m_socket.state());
}

qint64 WebSocketClient::backlogBytes() const
{
    return isConnected() ? m_socket.bytesToWrite() : 0;
}

void WebSocketClient::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    const ConnectionState state = toConnectionState(socketState);
    if (state == ConnectionState::Connecting || state == ConnectionState::Closing)
        m_handshakeTimer.start();
    else
        m_handshakeTimer.stop();
    report({ClientEventType::StateChanged, state});
}

void WebSocketClient::onHandshakeTimeout()
{
    report({.type = ClientEventType::Error, .errorString = "WebSocket handshake timed out."});
    m_socket.abort();
}

void WebSocketClient::report(const ClientEvent& event) const
{
    if (m_handler)
        m_handler(event);
}
