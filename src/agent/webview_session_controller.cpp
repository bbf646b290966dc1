#include "agent/webview_session_controller.h"

#include "agent/failure.h"

using namespace WebviewDomain;

WebviewSessionController::WebviewSessionController(std::unique_ptr<IWebviewSession> session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    if (m_session)
        m_session->setEventHandler([this](const SessionEvent& event) { handleSessionEvent(event); });
}

WebviewSessionController::~WebviewSessionController()
{
    if (!m_session)
        return;
    m_session->setEventHandler({});
    m_session->shutdown();
}

bool WebviewSessionController::start(const StartOptions& options, std::string* error)
{
    if (!requireSession(error))
        return false;
    if (m_closeRequested)
        return failWith(error, "WebView session is closing.");

    const SessionState before = state();
    if (before == SessionState::Idle) {
        clearPendingStart();
        return m_session->start(options, error);
    }
    m_pendingStart = options;
    if (before != SessionState::Stopping)
        m_session->close();
    return true;
}

bool WebviewSessionController::requestClose()
{
    const bool idle = state() == SessionState::Idle;
    if (!idle)
        m_closeRequested = true;
    stop();
    return idle;
}

void WebviewSessionController::stop()
{
    clearPendingStart();
    if (state() != SessionState::Idle)
        m_session->close();
}

SessionState WebviewSessionController::state() const
{
    return m_session ? m_session->state() : SessionState::Idle;
}

void WebviewSessionController::resize(int width, int height)
{
    if (state() == SessionState::Running)
        m_session->resize(width, height);
}

bool WebviewSessionController::setInteractionEnabled(bool enabled, std::string* error)
{
    return requireSession(error) && m_session->setInteractionEnabled(enabled, error);
}

bool WebviewSessionController::navigate(const std::string& url, std::string* error)
{
    return requireSession(error) && m_session->navigate(url, error);
}

bool WebviewSessionController::goBack(std::string* error)
{
    return requireSession(error) && m_session->goBack(error);
}

bool WebviewSessionController::goForward(std::string* error)
{
    return requireSession(error) && m_session->goForward(error);
}

bool WebviewSessionController::reload(std::string* error)
{
    return requireSession(error) && m_session->reload(error);
}

bool WebviewSessionController::requireSession(std::string* error) const
{
    return m_session || failWith(error, "WebView session port is not available.");
}

void WebviewSessionController::handleSessionEvent(const SessionEvent& event)
{
    switch (event.type) {
    case SessionEventType::Error:
        emit errorOccurred(QString::fromStdString(event.title), QString::fromStdString(event.message));
        break;
    case SessionEventType::LoadingChanged:
        emit loadingChanged(event.isLoading);
        break;
    case SessionEventType::UrlChanged:
        emit urlChanged(QString::fromStdString(event.url));
        break;
    case SessionEventType::StateChanged:
        if (event.state == SessionState::Running)
            QMetaObject::invokeMethod(this, &WebviewSessionController::runningReady, Qt::QueuedConnection);
        else if (event.state == SessionState::Idle)
            QMetaObject::invokeMethod(this, &WebviewSessionController::handleSessionIdle,
                                      Qt::QueuedConnection);
        break;
    }
}

void WebviewSessionController::handleSessionIdle()
{
    if (state() != SessionState::Idle)
        return; // a new start came first
    m_session->shutdown();

    const auto options = std::exchange(m_pendingStart, std::nullopt);
    if (std::exchange(m_closeRequested, false))
        emit closeReady();
    else if (std::string error; options && !m_session->start(*options, &error) && !error.empty())
        emit errorOccurred("WebView Start Failed", QString::fromStdString(error));
}
