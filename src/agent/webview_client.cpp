#include "agent/webview_client.h"

#include "agent/failure.h"
#include "agent/page_scripts.h"
#include "agent/proxy_environment.h"
#include "core/paths.h"
#include "platform/process.h"

#include <QDir>

using platform::WebView;
using platform::WebViewResult;

namespace {

constexpr char kApiError[] = "WebView API Error";
constexpr char kRuntimeException[] = "WebView Runtime Exception";

std::string formatApiFailure(const std::string& operation, WebViewResult result)
{
    return operation + " failed: " + WebviewClient::describeWebviewError(result);
}

void prepareDataFolder()
{
    const QString folder = dataRootDir() + "/WebView2";
    QDir().mkpath(folder);
    if (qEnvironmentVariable(platform::kWebViewDataDirVariable) != folder)
        platform::setOwnEnvironmentVariable(platform::kWebViewDataDirVariable, folder.toLocal8Bit());
}

} // namespace

WebviewClient::~WebviewClient()
{
    shutdown();
}

std::string WebviewClient::stateName(RunState state)
{
    switch (state) {
    case RunState::Idle:
        return "Idle";
    case RunState::Starting:
        return "Starting";
    case RunState::Running:
        return "Running";
    case RunState::Stopping:
        return "Stopping";
    }
    return "Unknown";
}

std::string WebviewClient::describeWebviewError(WebViewResult result)
{
    switch (result) {
    case WebViewResult::Ok:
        return "OK";
    case WebViewResult::Duplicate:
        return "duplicate";
    case WebViewResult::NotFound:
        return "not found";
    case WebViewResult::Unspecified:
        return "unspecified error";
    case WebViewResult::InvalidArgument:
        return "invalid argument";
    case WebViewResult::InvalidState:
        return "invalid state";
    case WebViewResult::Canceled:
        return "canceled";
    case WebViewResult::MissingDependency:
        return "missing dependency";
    }
    return "unknown error (" + std::to_string(static_cast<int>(result)) + ")";
}

bool WebviewClient::start(const StartOptions& options, std::string* error)
{
    if (m_thread.joinable() && state() == RunState::Idle)
        m_thread.join();
    if (!changeState(RunState::Idle, RunState::Starting))
        return failWith(error, "WebView is already active (state: " + stateName(state()) + ").");
    if (options.url.empty())
        return abortStart(error, "URL cannot be empty.");
    if (std::string details; checkProxyEnvironment(&details))
        return abortStart(error, "Detected blocked proxy environment:\n" + details);

    try {
        m_thread = std::thread(&WebviewClient::threadMain, this, options);
        return true;
    } catch (const std::exception& exception) {
        becomeIdle();
        updateStatus(false, "Ready.", Report::Always);
        return failWith(error, std::string("Failed to create WebView thread: ") + exception.what());
    }
}

void WebviewClient::close()
{
    // Never a plain store: that could follow the thread's last act, and nothing would end `Stopping`.
    if (!changeState(RunState::Starting, RunState::Stopping)
        && !changeState(RunState::Running, RunState::Stopping))
        return;
    updateStatus(true, "Closing WebView...", Report::Always);

    // Without a view, the thread is either ending or will see `Stopping` before it runs one.
    const std::lock_guard lock(m_handleMutex);
    if (m_handle)
        m_handle->terminate();
}

void WebviewClient::shutdown()
{
    close();
    if (m_thread.joinable())
        m_thread.join();
    updateStatus(false, "Ready.", Report::OnChange);
}

bool WebviewClient::navigate(const std::string& url, std::string* error)
{
    if (url.empty())
        return failWith(error, "navigate failed: URL cannot be empty.");
    const auto navigateTask
        = [this, url](WebView& view) { checkResult("webview_navigate", view.navigate(url)); };
    return requireRunning("navigate", error) && dispatch(navigateTask, "navigate", error);
}

bool WebviewClient::goBack(std::string* error)
{
    return eval("history.back();", "history.back", error);
}

bool WebviewClient::goForward(std::string* error)
{
    return eval("history.forward();", "history.forward", error);
}

bool WebviewClient::reload(std::string* error)
{
    return eval("location.reload();", "location.reload", error);
}

bool WebviewClient::eval(const std::string& script, const std::string& operation, std::string* error)
{
    if (script.empty())
        return failWith(error, operation + " failed: empty script.");
    const auto evalTask
        = [this, script, operation](WebView& view) { checkResult(operation, view.eval(script)); };
    return requireRunning(operation, error) && dispatch(evalTask, operation, error);
}

bool WebviewClient::setInteractionEnabled(bool enabled, std::string* error)
{
    return eval(interactionScript(enabled), enabled ? "enableInteraction" : "disableInteraction", error);
}

void WebviewClient::resizeEmbedded(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const auto resizeTask = [](WebView& view) {
        view.fitToHost();
        view.eval(resizeEventScript());
    };
    if (std::string error; !dispatch(resizeTask, "resizeEmbedded", &error))
        m_errorCallback(kApiError, error);
}

bool WebviewClient::abortStart(std::string* error, const std::string& reason)
{
    becomeIdle();
    return failWith(error, reason);
}

void WebviewClient::threadMain(const StartOptions& options)
{
    updateStatus(true, "Starting WebView...", Report::Always);
    std::unique_ptr<WebView> view;
    const char* closingText = "WebView crashed.";
    try {
        view = createView(options.parentWindow);
        setHandle(view.get());
        if (view && changeState(RunState::Starting, RunState::Running))
            runView(*view, options);
        closingText = view ? "WebView closed." : "Failed to create WebView.";
    } catch (const std::exception& exception) {
        m_errorCallback(kRuntimeException, exception.what());
    } catch (...) {
        m_errorCallback(kRuntimeException, "Unknown exception.");
    }
    setHandle(nullptr);
    view.reset();
    updateStatus(false, closingText, Report::Always);
    becomeIdle();
}

std::unique_ptr<WebView> WebviewClient::createView(const platform::WebViewHost& host)
{
    if (const std::string reason = host ? platform::whyThreadCannotRunWebView() : ""; !reason.empty()) {
        m_errorCallback(kCreateFailed, reason);
        return nullptr;
    }
    prepareDataFolder();
    auto view = WebView::create(host);
    if (!view) {
        m_errorCallback(kCreateFailed,
                        host ? "webview_create returned null. Check WebView2 runtime and host window handle."
                             : "webview_create returned null. Check WebView2 runtime installation.");
    }
    return view;
}

void WebviewClient::runView(WebView& view, const StartOptions& options)
{
    const bool embedded = options.parentWindow.has_value();
    if (embedded) {
        view.fitToHost();
    } else {
        checkResult("webview_set_title", view.setTitle(options.title));
        checkResult("webview_set_size",
                    view.setSize(std::max(1, options.width), std::max(1, options.height)));
    }
    bindPageCalls(view);
    installScripts(view, options.forceSameWindow);
    if (!embedded && options.showMaximized)
        view.showMaximized();
    if (checkResult("webview_navigate", view.navigate(options.url)))
        m_urlCallback(options.url);
    checkResult("webview_run", view.run());
}

void WebviewClient::bindPageCalls(WebView& view)
{
    const auto bind = [this, &view](const char* step, const char* name, auto handler) {
        const auto binding = [this, &view, handler](const std::string& callId, const std::string& arguments) {
            handler(arguments);
            if (!callId.empty())
                checkResult("webview_return", view.completeCall(callId, "null"));
        };
        checkResult(step, view.bind(name, binding));
    };
    bind("webview_bind(loading_start)", kLoadingStartBinding,
         [this](const std::string&) { updateStatus(true, "Page is loading...", Report::OnChange); });
    bind("webview_bind(loading_done)", kLoadingDoneBinding,
         [this](const std::string&) { updateStatus(false, "Page loaded.", Report::OnChange); });
    bind("webview_bind(url_changed)", kUrlChangedBinding, [this](const std::string& arguments) {
        if (std::string url; parseFirstJsonString(arguments, url) && !url.empty())
            m_urlCallback(url);
    });
}

void WebviewClient::installScripts(WebView& view, bool forceSameWindow)
{
    if (forceSameWindow)
        checkResult("webview_init(force same window)", view.addInitScript(forceSameWindowScript()));
    checkResult("webview_init(loading notification)", view.addInitScript(loadingNotificationScript()));
    checkResult("webview_init(url notification)", view.addInitScript(urlNotificationScript()));
    checkResult("webview_init(force light color scheme)", view.addInitScript(forceLightColorSchemeScript()));
}

void WebviewClient::setHandle(WebView* view)
{
    const std::lock_guard lock(m_handleMutex);
    m_handle = view;
}

bool WebviewClient::requireRunning(const std::string& operation, std::string* error) const
{
    const RunState now = state();
    return now == RunState::Running
           || failWith(error, operation + " failed: WebView is not running (state: " + stateName(now) + ").");
}

bool WebviewClient::dispatch(WebView::Task task, const std::string& operation, std::string* error)
{
    const std::lock_guard lock(m_handleMutex);
    if (!m_handle) {
        return failWith(
            error, operation + " failed: WebView handle is unavailable (state: " + stateName(state()) + ").");
    }
    const WebViewResult result = m_handle->dispatch(std::move(task));
    return result == WebViewResult::Ok || failWith(error, formatApiFailure(operation, result));
}

bool WebviewClient::checkResult(const std::string& operation, WebViewResult result)
{
    if (result != WebViewResult::Ok)
        m_errorCallback(kApiError, formatApiFailure(operation, result));
    return result == WebViewResult::Ok;
}

bool WebviewClient::changeState(RunState from, RunState to)
{
    if (!m_state.compare_exchange_strong(from, to))
        return false;
    m_stateCallback(to);
    return true;
}

void WebviewClient::becomeIdle()
{
    if (m_state.exchange(RunState::Idle) != RunState::Idle)
        m_stateCallback(RunState::Idle);
}

void WebviewClient::updateStatus(bool loading, const std::string& text, Report report)
{
    {
        const std::lock_guard lock(m_statusMutex);
        if (std::exchange(m_lastLoading, loading) == loading && report == Report::OnChange)
            return;
    }
    m_loadingCallback(loading, text);
}
