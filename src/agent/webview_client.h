#pragma once

#include "agent/guarded_callback.h"
#include "platform/web_view/web_view.h"

#include <atomic>
#include <mutex>
#include <thread>

/// Runs one browser page on a thread of its own. Operations check, queue and return; only `shutdown`
/// waits. `start`, `shutdown` and destruction belong to the owner's thread, the rest to any.
///
/// Callbacks come on the view's thread or on the caller's, with no lock held. Texts are UTF-8, and an
/// operation that fails says why in `error`, which may be null.
class WebviewClient {
public:
    enum class RunState : uint8_t { Idle, Starting, Running, Stopping };

    struct StartOptions {
        std::string title;
        std::string url;
        int width = 0;
        int height = 0;
        platform::WebViewHost parentWindow; ///< with one, title, size and showMaximized have no effect
        bool showMaximized = true;
        bool forceSameWindow = true;
    };

    /// The title of the error that says that no page could be made, as when the engine cannot be loaded.
    static constexpr char kCreateFailed[] = "WebView Create Failed";

    using ErrorCallback = std::function<void(const std::string& title, const std::string& message)>;
    using LoadingCallback = std::function<void(bool loading, const std::string& status)>;
    using UrlCallback = std::function<void(const std::string& url)>;
    using StateCallback = std::function<void(RunState)>;

    WebviewClient() = default;
    ~WebviewClient();
    Q_DISABLE_COPY_MOVE(WebviewClient)

    static std::string stateName(RunState state);
    static std::string describeWebviewError(platform::WebViewResult result);

    bool start(const StartOptions& options, std::string* error = nullptr);
    void close();
    void shutdown();
    RunState state() const { return m_state; }
    bool isActive() const { return state() != RunState::Idle; }

    bool navigate(const std::string& url, std::string* error = nullptr);
    bool goBack(std::string* error = nullptr);
    bool goForward(std::string* error = nullptr);
    bool reload(std::string* error = nullptr);
    bool eval(const std::string& script, const std::string& operation = "webview_eval",
              std::string* error = nullptr);
    bool setInteractionEnabled(bool enabled, std::string* error = nullptr);
    void resizeEmbedded(int width, int height);

    void setErrorCallback(ErrorCallback callback) { m_errorCallback.set(std::move(callback)); }
    void setLoadingCallback(LoadingCallback callback) { m_loadingCallback.set(std::move(callback)); }
    void setUrlCallback(UrlCallback callback) { m_urlCallback.set(std::move(callback)); }
    void setStateCallback(StateCallback callback) { m_stateCallback.set(std::move(callback)); }

private:
    enum class Report { Always, OnChange };

    bool abortStart(std::string* error, const std::string& reason);
    void threadMain(const StartOptions& options);
    std::unique_ptr<platform::WebView> createView(const platform::WebViewHost& host);
    void runView(platform::WebView& view, const StartOptions& options);
    void bindPageCalls(platform::WebView& view);
    void installScripts(platform::WebView& view, bool forceSameWindow);
    void setHandle(platform::WebView* view);

    bool requireRunning(const std::string& operation, std::string* error) const;
    bool dispatch(platform::WebView::Task task, const std::string& operation, std::string* error);
    bool checkResult(const std::string& operation, platform::WebViewResult result);
    bool changeState(RunState from, RunState to);
    void becomeIdle();
    void updateStatus(bool loading, const std::string& text, Report report);

    std::thread m_thread;
    std::atomic<RunState> m_state = RunState::Idle;

    std::mutex m_handleMutex; // held while another thread uses m_handle, so that the view outlives the use
    platform::WebView* m_handle = nullptr;

    std::mutex m_statusMutex; // guards m_lastLoading
    std::optional<bool> m_lastLoading;

    GuardedCallback<ErrorCallback> m_errorCallback;
    GuardedCallback<LoadingCallback> m_loadingCallback;
    GuardedCallback<UrlCallback> m_urlCallback;
    GuardedCallback<StateCallback> m_stateCallback;
};
