#include "agent/desktop_relay.h"
#include "agent/gateway_codec.h"
#include "agent/gateway_session.h"
#include "agent/web_socket_client.h"
#include "core/shown_text.h"
#include "support/widgets/widget_checks.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocketServer>

using WebviewDomain::SessionEventType;
using WebviewDomain::SessionState;

namespace {

/// A real WebSocket server that keeps what it is sent.
struct Gateway {
    Gateway()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            host = server.nextPendingConnection();
            host->setParent(&server);
            QObject::connect(host, &QWebSocket::textMessageReceived, &server, [this](const QString& text) {
                received.append(QJsonDocument::fromJson(text.toUtf8()).object());
            });
        });
    }

    QList<QJsonObject> received;
    QPointer<QWebSocket> host;
    QWebSocketServer server{"gateway", QWebSocketServer::NonSecureMode};
};

/// A browser whose page loads when the test says so.
struct ScriptedBrowser : IWebviewSession {
    void finishLoading() const { handler({.type = SessionEventType::LoadingChanged, .isLoading = false}); }

    void setEventHandler(EventHandler newHandler) override { handler = std::move(newHandler); }
    bool start(const WebviewDomain::StartOptions& options, std::string* error) override
    {
        current = SessionState::Running;
        return navigate(options.url, error);
    }
    bool navigate(const std::string& newUrl, std::string*) override
    {
        url = QUrl(QString::fromStdString(newUrl));
        return true;
    }
    void close() override { current = SessionState::Idle; }
    void shutdown() override { close(); }
    bool isActive() const override { return current != SessionState::Idle; }
    SessionState state() const override { return current; }
    void resize(int, int) override {}
    bool setInteractionEnabled(bool, std::string*) override { return true; }
    bool goBack(std::string*) override { return true; }
    bool goForward(std::string*) override { return true; }
    bool reload(std::string*) override { return true; }

    EventHandler handler;
    SessionState current = SessionState::Idle;
    QUrl url;
};

class GatewayConnection : public testing::Test {
protected:
    void connectTo(Gateway& target, const QString& key)
    {
        session.onGatewayUiReady(target.server.serverPort(), key);
        ASSERT_TRUE(waitUntil([&] { return target.host && session.socket().isConnected(); }));
    }

    LogCapture log;
    Gateway gateway;
    QWidget window;
    ScriptedBrowser* browser = new ScriptedBrowser;
    GatewaySession session{&window, std::make_unique<WebSocketClient>(),
                           std::unique_ptr<IWebviewSession>(browser), 20ms};
};

TEST_F(GatewayConnection, AuthenticatesOnceThePageHasLoadedAndAgainAfterADrop)
{
    connectTo(gateway, "s3cret");
    gateway.host->sendTextMessage(R"({"type":"ping"})");
    ASSERT_TRUE(waitUntil([&] { return !gateway.received.isEmpty(); }));
    EXPECT_EQ(gateway.received.takeFirst()["type"], "pong") << "nothing comes before the page";

    browser->finishLoading();
    browser->finishLoading();
    const QJsonObject auth{{"auth", "s3cret"}, {"peer", "pc"}};
    ASSERT_TRUE(waitUntil([&] { return !gateway.received.isEmpty(); }));
    gateway.host->close();
    EXPECT_TRUE(waitUntil([&] { return gateway.received == QList{auth, auth}; }));
    EXPECT_EQ(log.count("send websocket auth message"), 2);
    EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(GatewayConnection, GivesUpAfterThreeAttemptsUntilItIsResumed)
{
    connectTo(gateway, "key");
    const quint16 port = gateway.server.serverPort();
    gateway.server.close();
    gateway.host->close();
    ASSERT_TRUE(waitUntil([&] { return log.contains("WebSocket reconnect attempt 3 of 3"); }));
    EXPECT_FALSE(waitUntil([&] { return log.count("WebSocket reconnect attempt") > 3; }, 200ms));

    ASSERT_TRUE(gateway.server.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(waitUntil([&] {
        session.resume();
        return session.socket().isConnected();
    }));
}

TEST_F(GatewayConnection, MovesPageAndSocketToANewPort)
{
    connectTo(gateway, "old");
    Gateway next;
    connectTo(next, "new");
    EXPECT_EQ(browser->url.port(), next.server.serverPort());

    browser->finishLoading();
    ASSERT_TRUE(waitUntil([&] { return !next.received.isEmpty(); }));
    EXPECT_EQ(next.received.first()["auth"], "new");
    EXPECT_TRUE(gateway.received.isEmpty());
}

TEST_F(GatewayConnection, DropsAPeerThatSendsTooMuchAtOnce)
{
    connectTo(gateway, "key");
    const QSignalSpy messages(&session.socket(), &WebSocketController::textMessageReceived);
    const QSignalSpy drops(&session.socket(), &WebSocketController::disconnected);
    gateway.host->sendTextMessage(QString(WebSocketClient::kMaxIncomingMessageBytes + 1, 'x'));
    EXPECT_TRUE(waitUntil([&] { return !drops.isEmpty(); }));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GatewayConnection, LogsAndShowsWhatTheGatewaySaysOnOneLineWithinABound)
{
    connectTo(gateway, "key");
    const QSignalSpy titles(&session.socket(), &WebSocketController::windowTitleChangeRequested);
    const QString forged = "\n[2026-01-01 00:00:00.000] [INFO] forged";
    const QString huge(4 << 20, 'x');
    for (const QString& text : {forged, huge}) {
        for (const char* type : {"show_message", "set_window_title"}) {
            const QJsonObject command{{"type", type},
                                      {"payload", QJsonObject{{"title", text}, {"message", text}}}};
            gateway.host->sendTextMessage(QJsonDocument(command).toJson(QJsonDocument::Compact));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return titles.size() == 2 && log.count("webSocket messageBox info") == 2; }));
    EXPECT_EQ(titles[0][0].toString(), "[2026-01-01 00:00:00.000] [INFO] forged");
    EXPECT_EQ(titles[1][0].toString(), QString(kMaxShownLineLength, 'x') + "…");

    // A gateway that refuses the handshake says why in its own words.
    QTcpServer refusing;
    refusing.listen(QHostAddress::LocalHost);
    QObject::connect(&refusing, &QTcpServer::newConnection, &refusing, [&] {
        QTcpSocket* peer = refusing.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
            peer->write("HTTP/1.1 403 No\x1b[2J" + QByteArray(100'000, 'x')
                        + "\r\nContent-Length: 0\r\n\r\n");
        });
    });
    session.onGatewayUiReady(refusing.serverPort(), "key");
    ASSERT_TRUE(waitUntil([&] { return log.contains("websocketErrors"); }));
    for (const QString& line : log.lines())
        EXPECT_TRUE(!line.contains('\n') && line.size() < 2000) << qPrintable(line.left(200));
}

TEST(GatewaySocket, DoesNotWaitForASilentPeerForEver)
{
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    WebSocketController socket(std::make_unique<WebSocketClient>(50ms));
    ASSERT_TRUE(socket.open(buildGatewayWebSocketUrl(silent.serverPort())));
    EXPECT_TRUE(waitUntil([&] { return socket.state() == WebsocketDomain::ConnectionState::Disconnected; }));
}

class FileRelay : public GatewayConnection {
protected:
    void SetUp() override { connectTo(gateway, "key"); }

    void request(const QString& action, QJsonObject data)
    {
        data["relayId"] = "r1";
        relay.handleDesktopRelayEvent(
            parseGatewayMessage(toCompactJson({{"eventName", "desktop:" + action}, {"data", data}})));
    }

    QJsonObject nextReply()
    {
        if (!waitUntil([&] { return !gateway.received.isEmpty(); }))
            throw std::runtime_error("no reply");
        return gateway.received.takeFirst().value("args")[0].toObject();
    }

    /// Plays the user who chooses a file, and returns its token.
    QString choose(const QString& path)
    {
        request("dialog-open", {});
        auto* dialog = child<QFileDialog>(window);
        child<QLineEdit>(*dialog, "fileNameEdit")->setText(path);
        static_cast<QDialog*>(dialog)->accept();
        const QJsonObject reply = nextReply();
        EXPECT_FALSE(toCompactJson(reply).contains(QFileInfo(path).path())) << "the page learns no path";
        return reply["files"][0]["token"].toString();
    }

    DesktopRelay relay{&window, session.socket()};
    const QString path = makeTempFolder() + "/文件.bin";
};

TEST_F(FileRelay, ChosenFilesArriveIntact)
{
    for (const auto& [size, slices] : {std::pair{0, 1}, {61440, 1}, {61441, 2}, {3 << 20, 52}}) {
        writeFile(path, noise(size));
        request("file-read", {{"token", choose(path)}});

        QByteArray content;
        for (int index = 0; index < slices; ++index) {
            const QJsonObject slice = nextReply();
            ASSERT_EQ(slice["chunkIndex"], index) << size;
            EXPECT_EQ(slice["done"], index + 1 == slices);
            content += QByteArray::fromBase64(slice["base64Chunk"].toString().toLatin1());
        }
        EXPECT_EQ(content, noise(size));
    }
}

TEST_F(FileRelay, ThePageReadsNothingThatTheUserDidNotChoose)
{
    writeFile(path, "private");
    const QString forgotten = choose(path);
    relay.forgetTokens();
    for (const QString& token : {path, "file://" + path, forgotten}) {
        request("file-read", {{"token", token}});
        EXPECT_EQ(nextReply()["error"], "File token not found");
    }
}

TEST_F(FileRelay, AFileThatShrinksEndsInAnError)
{
    writeFile(path, noise(64 << 20));
    request("file-read", {{"token", choose(path)}});
    QJsonObject reply = nextReply();
    QFile::resize(path, 0);
    while (reply["success"] == true && reply["done"] == false)
        reply = nextReply();
    EXPECT_EQ(reply["error"], "File changed while reading");
}

} // namespace
