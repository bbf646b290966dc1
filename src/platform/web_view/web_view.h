#pragma once

#include "platform/program_module.h"
#include "platform/web_view/browser.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Names the folder in which the browser keeps its data. Read when the first view is created.
inline constexpr char kWebViewDataDirVariable[] = "TARNIX_WEBVIEW_DATA_DIR";

enum class WebViewResult {
    Ok = 0,
    Duplicate = 1,
    NotFound = 2,
    Unspecified = -1,
    InvalidArgument = -2,
    InvalidState = -3,
    Canceled = -4,
    MissingDependency = -5,
};

/// The widget that a view fills. Without one, the view is a window of its own.
using WebViewHost = std::optional<QPointer<QWidget>>;

/// Call before the host's window is first shown. Otherwise adding a view makes Qt recreate that window.
/// It starts the window system's OpenGL, so it is best left until there is a page to show. Once is enough.
void prepareWebViewHost(QWidget* host);

/// Empty when the calling thread can drive a web view, else the reason.
std::string whyThreadCannotRunWebView();

/// Whether the browser engine's module can be used; loads it if no view has tried yet.
ModuleState browserEngineState();

/// One browser page, driven from a thread other than the GUI thread. Its widget lives on the GUI thread,
/// and every call to it is posted and never waited for, so the GUI thread may join the driving one.
///
/// Only `dispatch` and `terminate` may be called from other threads. Texts are UTF-8.
class WebView {
public:
    using Task = std::function<void(WebView&)>;
    /// `arguments` is a JSON array. The page's promise stays open until `completeCall`.
    using Binding = std::function<void(const std::string& callId, const std::string& arguments)>;

    /// Null when the program has no widgets, or the browser engine cannot be loaded.
    static std::unique_ptr<WebView> create(const WebViewHost& host);
    ~WebView();
    Q_DISABLE_COPY_MOVE(WebView)

    // For a view in a window of its own.
    WebViewResult setTitle(const std::string& title);
    WebViewResult setSize(int width, int height);
    void showMaximized();

    /// Makes an embedded view fill its host.
    void fitToHost();

    /// Gives every document from now on a global function of this name.
    WebViewResult bind(const std::string& name, Binding binding);
    WebViewResult completeCall(const std::string& callId, const std::string& jsonResult);
    /// Runs in every document from now on, before the document's own scripts.
    WebViewResult addInitScript(const std::string& script);
    WebViewResult navigate(const std::string& url);
    WebViewResult eval(const std::string& script);

    /// Runs tasks and bindings until `terminate`, or until the view's window or host has gone.
    WebViewResult run();
    /// Refused with `InvalidState` while too many tasks wait. Those left when `run` ends are dropped.
    WebViewResult dispatch(Task task);
    void terminate();

private:
    struct Shared;

    WebView(const WebViewHost& host, MakeBrowser* makeBrowser);
    WebViewResult post(std::function<void(Browser&)> action);
    WebViewResult installScripts();
    void onPageMessage(const QString& message);

    const std::shared_ptr<Shared> m_shared;
    std::map<std::string, Binding> m_bindings;
    std::vector<std::string> m_initScripts;
};

} // namespace platform
