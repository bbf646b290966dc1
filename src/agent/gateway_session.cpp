#include "agent/gateway_session.h"

#include "agent/gateway_codec.h"
#include "agent/webview_client.h"
#include "core/log_text.h"

#include <QDebug>

using WebsocketDomain::ConnectionState;
using WebviewDomain::SessionState;

namespace {

constexpr int kMaxReconnectAttempts = 3;
constexpr std::chrono::milliseconds kPageSettleTime{80};
constexpr char kPeerName[] = "pc";
constexpr char kInvalidPort[] = "invalid TarnVane gateway mapped port:";

QUrl loopbackUrl(const QString& scheme, int port, const QString& path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost("127.0.0.1");
    url.setPort(port);
    url.setPath(path);
    return url;
}

} // namespace

QUrl buildGatewayPageUrl(int port, const QString& apiKey)
{
    // Not QUrlQuery, which lets "+" and "%41" through for the page to misread.
    QString query = QString("platform=") + kPeerName;
    if (const QString key = apiKey.trimmed(); !key.isEmpty())
        query.prepend("apiKey=" + QUrl::toPercentEncoding(key) + '&');
    QUrl url = loopbackUrl("http", port, "/customui/index.html");
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl buildGatewayWebSocketUrl(int port)
{
    return loopbackUrl("ws", port, "/ws");
}

GatewaySession::GatewaySession(QWidget* pageHost, std::unique_ptr<IWebSocketClientPort> socket,
                               std::unique_ptr<IWebviewSession> webview,
                               std::chrono::milliseconds reconnectDelay)
    : m_pageHost(pageHost)
    , m_socket(std::move(socket))
    , m_webview(std::move(webview))
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &GatewaySession::attemptReconnect);

    const auto logAs = [](QtMsgType level, const char* prefix) {
        return [=](const QString& title, const QString& message) {
            QDebug(level) << prefix << logText(title) << ":" << logText(message);
        };
    };
    connect(&m_socket, &WebSocketController::errorOccurred, this, logAs(QtCriticalMsg, "websocketErrors: "));
    connect(&m_socket, &WebSocketController::messageBoxRequested, this,
            logAs(QtInfoMsg, "webSocket messageBox info: "));
    connect(&m_socket, &WebSocketController::stateChanged, this,
            &GatewaySession::onHandleWebSocketStateChanged);
    connect(&m_socket, &WebSocketController::openUrlRequested, this, &GatewaySession::openWebviewUrl);

    connect(&m_webview, &WebviewSessionController::errorOccurred, this,
            logAs(QtCriticalMsg, "session errors: "));
    connect(&m_webview, &WebviewSessionController::errorOccurred, this, [this](const QString& title) {
        if (title == WebviewClient::kCreateFailed)
            emit browserUnavailable();
    });
    connect(&m_webview, &WebviewSessionController::runningReady, this, &GatewaySession::geometrySyncNeeded);
    connect(&m_webview, &WebviewSessionController::loadingChanged, this,
            &GatewaySession::onHandleLoadingStateChanged);
    connect(&m_webview, &WebviewSessionController::closeReady, this, &GatewaySession::closeReady);
}

void GatewaySession::onGatewayUiReady(int mappedPort, const QString& apiKey)
{
    if (mappedPort <= 0) {
        qWarning() << kInvalidPort << mappedPort;
        resetGatewaySession();
        return;
    }
    m_active = true;
    m_reconnectTimer.stop();
    m_reconnectAttempts = 0;

    const Address address{mappedPort, apiKey};
    const bool same = address == m_address;
    if (!same) {
        m_gatewayStartHandled = false;
        m_gatewayRunning.reset();
    }

    const ConnectionState socketState = m_socket.state();
    if (socketState == ConnectionState::Closing || (!same && socketState != ConnectionState::Disconnected)) {
        m_pendingAddress = address;
        closeWebSocketAndSync();
    } else if (!same || !isWebviewUp()) {
        startGatewaySession(address);
    } else if (socketState == ConnectionState::Disconnected) {
        m_pendingAddress.reset();
        connectWebSocket();
    }
}

void GatewaySession::resume()
{
    if (m_address.port <= 0)
        return;
    m_active = true;
    if (m_pendingAddress)
        return; // it starts by itself
    if (!isWebviewUp()) {
        startGatewaySession(m_address);
        return;
    }
    emit geometrySyncNeeded();
    if (m_socket.state() == ConnectionState::Disconnected)
        connectWebSocket();
    else
        sendAuthIfReady();
}

bool GatewaySession::shutDown()
{
    // The old port is no longer forwarded, so the one that was waiting is the one to resume.
    m_address = m_pendingAddress.value_or(m_address);
    deactivate();
    return m_webview.requestClose();
}

void GatewaySession::onGatewayStatus(const QString& state)
{
    const bool running = state == "running";
    if (std::exchange(m_gatewayRunning, running) != running) {
        qInfo() << "TarnVane gateway state changed:" << state;
        emit gatewayRunningChanged(running);
    }
    m_gatewayStartHandled = running && (m_gatewayStartHandled || handleGatewayRunning());
}

void GatewaySession::markGatewayStopped()
{
    m_gatewayStartHandled = false;
    m_gatewayRunning = false;
    emit gatewayRunningChanged(false);
}

void GatewaySession::setInteractionEnabled(bool enabled)
{
    m_interactionEnabled = enabled;
    applyInteractionState();
}

void GatewaySession::reloadIfRunning()
{
    if (std::string error; isWebviewRunning() && !m_webview.reload(&error) && !error.empty())
        qWarning() << "go back failed:" << logText(error);
}

void GatewaySession::syncWebviewGeometry()
{
    m_webview.resize(pageSize().width(), pageSize().height());
}

bool GatewaySession::startGatewaySession(Address address)
{
    m_address = std::move(address);
    m_pendingAddress.reset();
    clearPageFlags();
    const QUrl url = buildGatewayPageUrl(m_address.port, m_address.apiKey);
    qInfo() << "open TarnVane custom UI:" << url.toString(QUrl::RemovePassword | QUrl::RemoveQuery);
    if (!openWebviewUrl(url.toString(QUrl::FullyEncoded)))
        return false;
    if (m_socket.state() == ConnectionState::Disconnected)
        connectWebSocket();
    return true;
}

void GatewaySession::startPendingSession()
{
    if (m_pendingAddress && m_socket.state() == ConnectionState::Disconnected)
        startGatewaySession(*m_pendingAddress);
}

void GatewaySession::resetGatewaySession()
{
    m_address = {};
    m_gatewayStartHandled = false;
    m_gatewayRunning.reset();
    deactivate();
    m_webview.stop();
    emit wasReset();
}

void GatewaySession::deactivate()
{
    m_active = false;
    m_reconnectTimer.stop();
    m_reconnectAttempts = 0;
    m_pendingAddress.reset();
    clearPageFlags();
    closeWebSocketAndSync();
}

bool GatewaySession::handleGatewayRunning()
{
    if (m_address.port <= 0) {
        qWarning() << "gateway is running, but TarnVane gateway port is invalid:" << m_address.port;
        return false;
    }
    switch (m_webview.state()) {
    case SessionState::Starting:
        qInfo() << "gateway is running while WebView is starting; keep current startup";
        return true;
    case SessionState::Running:
        clearPageFlags();
        reloadIfRunning();
        return true;
    default:
        return m_active && startGatewaySession(m_address); // a late status must not reopen a closed session
    }
}

bool GatewaySession::openWebviewUrl(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        qWarning() << "please enter a URL before opening webview.";
        return false;
    }
    const QUrl url = QUrl::fromUserInput(text.trimmed());
    if (!url.isValid()) {
        qWarning() << "invalid URL, The URL is not valid:" << logText(text.section('?', 0, 0));
        return false;
    }
    return startOrNavigateWebview({.title = "TarnVane",
                                   .url = url.toEncoded().toStdString(),
                                   .width = pageSize().width(),
                                   .height = pageSize().height(),
                                   .parentWindow = m_pageHost,
                                   .showMaximized = false});
}

bool GatewaySession::startOrNavigateWebview(const WebviewDomain::StartOptions& options)
{
    const bool running = isWebviewRunning();
    if (running)
        qInfo() << "navigate running WebView to gateway URL";
    std::string error;
    const bool opened = running ? m_webview.navigate(options.url, &error) : m_webview.start(options, &error);
    if (opened)
        emit geometrySyncNeeded();
    else if (!error.empty())
        qWarning() << "webview start failed:" << logText(error);
    return opened;
}

void GatewaySession::onHandleLoadingStateChanged(bool isLoading)
{
    if (!isLoading && !isWebviewRunning())
        return;
    m_pageLoaded = !isLoading;
    emit pageLoadedChanged(m_pageLoaded);
    if (isLoading)
        return;

    emit geometrySyncNeeded();
    QTimer::singleShot(kPageSettleTime, this, &GatewaySession::geometrySyncNeeded);
    if (!m_interactionEnabled)
        applyInteractionState();
    sendAuthIfReady();
}

void GatewaySession::applyInteractionState()
{
    if (std::string error;
        isWebviewRunning() && !m_webview.setInteractionEnabled(m_interactionEnabled, &error))
        qWarning() << "set WebView interaction state failed:" << logText(error);
}

void GatewaySession::clearPageFlags()
{
    m_pageLoaded = false;
    m_authSent = false;
}

bool GatewaySession::isWebviewRunning() const
{
    return m_webview.state() == SessionState::Running;
}

bool GatewaySession::isWebviewUp() const
{
    const SessionState state = m_webview.state();
    return state == SessionState::Starting || state == SessionState::Running;
}

QSize GatewaySession::pageSize() const
{
    return m_pageHost->size().expandedTo({1, 1});
}

void GatewaySession::connectWebSocket()
{
    const QUrl url = buildGatewayWebSocketUrl(m_address.port);
    if (QString error; m_socket.open(url, &error))
        onHandleWebSocketStateChanged(m_socket.state());
    else
        qInfo() << "websocket connect failed:" << error << ",CONNECT:" << url;
}

void GatewaySession::closeWebSocketAndSync()
{
    m_socket.close();
    onHandleWebSocketStateChanged(m_socket.state());
}

void GatewaySession::onHandleWebSocketStateChanged(ConnectionState state)
{
    qInfo() << "websocket status:" << connectionStateName(state);
    if (state == ConnectionState::Connected) {
        m_reconnectTimer.stop();
        m_reconnectAttempts = 0;
        sendAuthIfReady();
    }
    if (state != ConnectionState::Disconnected)
        return;

    m_authSent = false;
    if (!m_active) {
        qInfo() << "websocket reconnect suppressed: gateway session is inactive";
    } else if (m_pendingAddress) {
        // Later, because the socket is still in the middle of reporting its old connection's end.
        QTimer::singleShot(0, this, &GatewaySession::startPendingSession);
    } else if (m_address.port > 0) {
        m_reconnectTimer.start();
    }
}

void GatewaySession::attemptReconnect()
{
    if (!m_active || m_address.port <= 0 || m_reconnectAttempts >= kMaxReconnectAttempts) {
        m_reconnectAttempts = 0;
        return;
    }
    ++m_reconnectAttempts;
    qInfo() << "WebSocket reconnect attempt" << m_reconnectAttempts << "of" << kMaxReconnectAttempts;
    connectWebSocket();
}

void GatewaySession::sendAuthIfReady()
{
    if (m_authSent || !m_pageLoaded || m_socket.state() != ConnectionState::Connected)
        return;
    qInfo() << "send websocket auth message";
    QString error;
    m_authSent = m_socket.sendTextMessage(buildGatewayAuthMessage(m_address.apiKey, kPeerName), &error);
    if (!m_authSent)
        qInfo() << "websocket auth send failed:" << error;
}
