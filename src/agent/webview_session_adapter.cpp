#include "agent/webview_session_adapter.h"

using namespace WebviewDomain;

WebviewSessionAdapter::WebviewSessionAdapter()
{
    m_client.setErrorCallback([this](const std::string& title, const std::string& message) {
        m_emitEvent(SessionEvent{.type = SessionEventType::Error, .title = title, .message = message});
    });
    m_client.setLoadingCallback([this](bool loading, const std::string&) {
        m_emitEvent(SessionEvent{.type = SessionEventType::LoadingChanged, .isLoading = loading});
    });
    m_client.setUrlCallback([this](const std::string& url) {
        m_emitEvent(SessionEvent{.type = SessionEventType::UrlChanged, .url = url});
    });
    m_client.setStateCallback([this](SessionState state) {
        m_emitEvent(SessionEvent{.type = SessionEventType::StateChanged, .state = state});
    });
}

WebviewSessionAdapter::~WebviewSessionAdapter()
{
    m_emitEvent.set({});
}
