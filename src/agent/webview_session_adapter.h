#pragma once

#include "agent/webview_session.h"

/// The session over a real browser: joins the runner's four callbacks into one stream of events.
class WebviewSessionAdapter : public IWebviewSession {
public:
    WebviewSessionAdapter();
    ~WebviewSessionAdapter() override;

    void setEventHandler(EventHandler handler) override { m_emitEvent.set(std::move(handler)); }
    bool start(const WebviewDomain::StartOptions& options, std::string* error) override
    {
        return m_client.start(options, error);
    }
    void close() override { m_client.close(); }
    void shutdown() override { m_client.shutdown(); }
    bool isActive() const override { return m_client.isActive(); }
    WebviewDomain::SessionState state() const override { return m_client.state(); }
    void resize(int width, int height) override { m_client.resizeEmbedded(width, height); }
    bool setInteractionEnabled(bool enabled, std::string* error) override
    {
        return m_client.setInteractionEnabled(enabled, error);
    }
    bool navigate(const std::string& url, std::string* error) override
    {
        return m_client.navigate(url, error);
    }
    bool goBack(std::string* error) override { return m_client.goBack(error); }
    bool goForward(std::string* error) override { return m_client.goForward(error); }
    bool reload(std::string* error) override { return m_client.reload(error); }

private:
    GuardedCallback<EventHandler> m_emitEvent;
    WebviewClient m_client; // last, so that its thread has ended before the handler goes
};
