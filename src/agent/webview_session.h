#pragma once

#include "agent/webview_client.h"

namespace WebviewDomain {

using SessionState = WebviewClient::RunState;
using StartOptions = WebviewClient::StartOptions;

enum class SessionEventType : uint8_t { Error, LoadingChanged, UrlChanged, StateChanged };

/// Each type of event fills only its own fields.
struct SessionEvent {
    SessionEventType type = SessionEventType::StateChanged;
    SessionState state = SessionState::Idle;
    bool isLoading = false;
    std::string title;
    std::string message;
    std::string url;
};

} // namespace WebviewDomain

/// One browser page, with the operations of `WebviewClient`. The handler may be called on any thread.
class IWebviewSession {
public:
    using EventHandler = std::function<void(const WebviewDomain::SessionEvent&)>;

    virtual ~IWebviewSession() = default;

    virtual void setEventHandler(EventHandler handler) = 0;
    virtual bool start(const WebviewDomain::StartOptions& options, std::string* error) = 0;
    virtual void close() = 0;
    virtual void shutdown() = 0;
    virtual bool isActive() const = 0;
    virtual WebviewDomain::SessionState state() const = 0;
    virtual void resize(int width, int height) = 0;
    virtual bool setInteractionEnabled(bool enabled, std::string* error) = 0;
    virtual bool navigate(const std::string& url, std::string* error) = 0;
    virtual bool goBack(std::string* error) = 0;
    virtual bool goForward(std::string* error) = 0;
    virtual bool reload(std::string* error) = 0;
};
