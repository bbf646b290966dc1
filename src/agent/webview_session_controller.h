#pragma once

#include "agent/webview_session.h"

#include <QObject>

/// Turns a session's events into signals, restarts it with new options once it has stopped, and tells
/// a window that wants to close when it may. Operations belong to the controller's thread.
class WebviewSessionController : public QObject {
    Q_OBJECT

public:
    explicit WebviewSessionController(std::unique_ptr<IWebviewSession> session, QObject* parent = nullptr);
    ~WebviewSessionController() override;

    /// An active session is closed first; the latest options are used when it has stopped.
    bool start(const WebviewDomain::StartOptions& options, std::string* error = nullptr);
    /// True when there is nothing to wait for. Otherwise `closeReady` follows, and until then `start` fails.
    bool requestClose();
    /// Also forgets a start that was waiting.
    void stop();
    void clearPendingStart() { m_pendingStart.reset(); }

    bool isActive() const { return m_session && m_session->isActive(); }
    WebviewDomain::SessionState state() const;
    void resize(int width, int height);
    bool setInteractionEnabled(bool enabled, std::string* error = nullptr);
    bool navigate(const std::string& url, std::string* error = nullptr);
    bool goBack(std::string* error = nullptr);
    bool goForward(std::string* error = nullptr);
    bool reload(std::string* error = nullptr);

signals:
    // These three may come on the session's thread.
    void errorOccurred(const QString& title, const QString& message);
    void loadingChanged(bool isLoading);
    void urlChanged(const QString& url);

    void runningReady();
    void closeReady();

private:
    bool requireSession(std::string* error) const;
    void handleSessionEvent(const WebviewDomain::SessionEvent& event);
    void handleSessionIdle();

    const std::unique_ptr<IWebviewSession> m_session;
    bool m_closeRequested = false;
    std::optional<WebviewDomain::StartOptions> m_pendingStart;
};
