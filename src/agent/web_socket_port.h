#pragma once

#include <QMetaType>
#include <QUrl>

#include <functional>

namespace WebsocketDomain {

enum class ConnectionState : quint8 { Disconnected, Connecting, Connected, Closing };
enum class ClientEventType : quint8 {
    StateChanged,
    Connected,
    Disconnected,
    TextMessage,
    BinaryMessage,
    Error
};

/// Each type of event fills only its own field.
struct ClientEvent {
    ClientEventType type = ClientEventType::StateChanged;
    ConnectionState state = ConnectionState::Disconnected;
    QString text;
    QByteArray data;
    QString errorString;
};

} // namespace WebsocketDomain

Q_DECLARE_METATYPE(WebsocketDomain::ConnectionState)

/// One WebSocket connection. An operation that fails says why in `error`, which may be null.
class IWebSocketClientPort {
public:
    using EventHandler = std::function<void(const WebsocketDomain::ClientEvent&)>;

    virtual ~IWebSocketClientPort() = default;

    virtual void setEventHandler(EventHandler handler) = 0;
    /// Returns at once; the outcome arrives as events.
    virtual bool open(const QUrl& url, QString* error) = 0;
    virtual void close() = 0;
    virtual bool sendText(const QString& text, QString* error) = 0;
    virtual bool sendBinary(const QByteArray& data, QString* error) = 0;
    virtual bool isConnected() const = 0;
    virtual WebsocketDomain::ConnectionState state() const = 0;
    /// What was sent, and has yet to be taken by the peer.
    virtual qint64 backlogBytes() const = 0;
};
