#include "../binder/endpoint.h"
#include "../network/network.h"
#include "stick.h"

#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace binder {
namespace {

constexpr auto kService = "tarnvaneService";
constexpr auto kCallback = "e6182ea54b0a1e4de14caf3fa116c82e69b7d74e290c2b3d105d76ededdc7b92";
constexpr int kUiReady = 1;
constexpr int kPort = 8700;
constexpr qint64 kMaxRequestSize = 16 * 1024;

/// On a stick that has the agent: its service, and its page and gateway on one port of the stick's network.
class Agent : public QObject {
public:
    explicit Agent(Stick& stick)
        : m_stick(stick)
    {
        if (!stick.setting("agent").toBool())
            return;
        Endpoint& endpoint = stick.protocol<Endpoint>();
        endpoint.addService(kService, {{1, endpoint.keepHostObject(kService, kCallback)}});
        connect(&m_server, &QTcpServer::newConnection, this, &Agent::accept);
        connect(&m_gateway, &QWebSocketServer::newConnection, this, &Agent::acceptHost);

        stick.onControlAsync("agent-start", std::bind_front(&Agent::start, this));
        stick.onControl("agent-event", [this](const QJsonObject& arguments) {
            sendEvent(arguments["name"].toString(), arguments["data"].toObject());
            return QJsonObject();
        });
    }

private:
    Job start(QJsonObject arguments, ControlServer::Reply)
    {
        if (!m_server.isListening())
            m_server.setSocketDescriptor(m_stick.protocol<Network>().listen(kPort));
        m_apiKey = arguments["apiKey"].toString("key");
        const Call announced
            = m_stick.protocol<Endpoint>().hostObject(kService).call(kUiReady, kPort, m_apiKey);
        co_await announced;
        co_return QJsonObject();
    }

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { route(socket); });
        }
    }

    void route(QTcpSocket* socket)
    {
        const QByteArray request = socket->peek(kMaxRequestSize);
        if (!request.contains("\r\n\r\n"))
            return;
        const QUrl url = QUrl::fromEncoded(request.split(' ').value(1));
        if (url.path() == "/ws") {
            socket->disconnect(this);
            m_gateway.handleConnection(socket);
            return;
        }
        socket->readAll();
        const QByteArray body = serve(url);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QByteArray serve(const QUrl& url)
    {
        QJsonObject query;
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            query.insert(name, value);
        if (url.path() == "/report")
            m_stick.record("agent-page", query);

        QFile page(":/agent/index.html");
        const bool isPage = url.path() == "/customui/index.html" && query["apiKey"] == m_apiKey;
        return isPage && page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    }

    void acceptHost()
    {
        m_host = m_gateway.nextPendingConnection();
        connect(m_host, &QWebSocket::disconnected, m_host, &QObject::deleteLater);
        connect(m_host, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            m_stick.record("agent-gateway", message);
            if (message["auth"] == m_apiKey) {
                sendEvent("gateway:status", {{"state", "running"}});
                sendEvent("user:credit", {{"credit", 12.5}});
            }
        });
    }

    void sendEvent(const QString& name, const QJsonObject& data)
    {
        if (m_host)
            m_host->sendTextMessage(QJsonDocument(QJsonObject{{"eventName", name}, {"data", data}}).toJson());
    }

    Stick& m_stick;
    QTcpServer m_server;
    QWebSocketServer m_gateway{"agent", QWebSocketServer::NonSecureMode};
    QPointer<QWebSocket> m_host;
    QString m_apiKey;
};

const RegisterProtocol<Agent> registration;

} // namespace
} // namespace binder
