#pragma once

#include "agent/web_socket_controller.h"
#include "agent/webview_session_controller.h"

#include <QTimer>

/// The page's address holds the api key, and must not be logged.
QUrl buildGatewayPageUrl(int port, const QString& apiKey);
QUrl buildGatewayWebSocketUrl(int port);

/// Keeps the agent's page open in a host widget, and a WebSocket to the gateway that serves it: opens
/// both, authenticates once both are up, reconnects, and moves on to a new port or key. GUI thread.
class GatewaySession : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kReconnectDelay{2000};

    GatewaySession(QWidget* pageHost, std::unique_ptr<IWebSocketClientPort> socket,
                   std::unique_ptr<IWebviewSession> webview,
                   std::chrono::milliseconds reconnectDelay = kReconnectDelay);

    WebSocketController& socket() { return m_socket; }
    bool isPageLoaded() const { return m_pageLoaded; }
    /// Nothing until the gateway has said so, or was reported stopped.
    std::optional<bool> isGatewayRunning() const { return m_gatewayRunning; }

    /// Opens or keeps the session. A port that is not positive ends it and forgets it.
    void onGatewayUiReady(int mappedPort, const QString& apiKey);
    void resume();
    /// Keeps port and key for `resume`. False when the browser has yet to stop; `closeReady` follows.
    bool shutDown();

    /// Loads the page afresh the first time that the gateway runs after it did not.
    void onGatewayStatus(const QString& state);
    void markGatewayStopped();

    /// While disabled, the text inputs of this page and of those that follow are locked.
    void setInteractionEnabled(bool enabled);
    void reloadIfRunning();
    void syncWebviewGeometry();

signals:
    void gatewayRunningChanged(bool running);
    void pageLoadedChanged(bool loaded);
    void geometrySyncNeeded();
    /// No page can be shown: the browser engine cannot be used (`platform::browserEngineState`).
    void browserUnavailable();
    /// The session was forgotten, and with it whatever the page was granted.
    void wasReset();
    void closeReady();

private:
    struct Address {
        int port = -1;
        QString apiKey;

        bool operator==(const Address&) const = default;
    };

    bool startGatewaySession(Address address);
    void startPendingSession();
    void resetGatewaySession();
    void deactivate();
    bool handleGatewayRunning();

    bool openWebviewUrl(const QString& text);
    bool startOrNavigateWebview(const WebviewDomain::StartOptions& options);
    void onHandleLoadingStateChanged(bool isLoading);
    void applyInteractionState();
    void clearPageFlags();
    bool isWebviewRunning() const;
    bool isWebviewUp() const;
    QSize pageSize() const;

    void connectWebSocket();
    void closeWebSocketAndSync();
    void onHandleWebSocketStateChanged(WebsocketDomain::ConnectionState state);
    void attemptReconnect();
    void sendAuthIfReady();

    QWidget* const m_pageHost;
    WebSocketController m_socket;
    WebviewSessionController m_webview;
    QTimer m_reconnectTimer;
    int m_reconnectAttempts = 0;

    Address m_address;
    std::optional<Address> m_pendingAddress; // waits for the socket to finish closing
    std::optional<bool> m_gatewayRunning;
    bool m_active = false; // the session is wanted, so reconnects are allowed
    bool m_pageLoaded = false;
    bool m_authSent = false;
    bool m_gatewayStartHandled = false;
    bool m_interactionEnabled = true;
};
