/*
 * Drives a browser page on the GUI thread from another thread. Calls to the page go out as lambdas
 * queued to the application object; tasks and the page's messages come back through a bounded
 * queue, which `run` empties on the driving thread. The lambdas hold the shared state rather than
 * the view, so one that is still on its way stays valid after the view has gone. The queue ends
 * for good when the view is terminated, when the widget is destroyed, or when the host has gone
 * before the browser could be made.
 */
#include "platform/web_view/web_view.h"

#include "platform/process.h"
#include "platform/program_module.h"
#include "platform/web_view/browser.h"
#include "platform/web_view/shared_context.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QOpenGLWidget>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

namespace {

constexpr size_t kMaxQueuedTasks = 4096; // beyond this, tasks are refused and the page's calls dropped

// %1 is the list of bound names, %2 the prefix that marks a console message as a call.
constexpr char kBindingScript[] = R"js(
(function () {
    const send = console.debug.bind(console);
    const waiting = new Map();
    const documentId = Math.random().toString(36).slice(2);
    let calls = 0;
    for (const name of %1) {
        window[name] = (...args) => new Promise(resolve => {
            const id = documentId + "-" + ++calls;
            waiting.set(id, resolve);
            send("%2" + JSON.stringify([name, id, JSON.stringify(args)]));
        });
    }
    Object.defineProperty(window, "__wv_complete", { value(id, result) {
        waiting.get(id)?.(JSON.parse(result));
        waiting.delete(id);
    } });
})();
)js";

QString toJson(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Also false before there is an application object, since the cast of null gives null.
bool hasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

const ProgramModule& browserEngine()
{
    static const ProgramModule engine(kBrowserEngineModule);
    return engine;
}

/// Null, and the reason logged, when the browser engine cannot be loaded.
MakeBrowser* browserMaker()
{
    // The engine refuses to start its sandbox as root.
    if (isAdministrator())
        setOwnEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return browserEngine().function<MakeBrowser>(kMakeBrowserFunction);
}

} // namespace

/// What the two threads share. It outlives the view for as long as calls are on their way.
struct WebView::Shared {
    // False when the queue is full. A task pushed after the end is accepted, but `take` hands out
    // none by then.
    bool push(Task task)
    {
        const std::lock_guard lock(mutex);
        if (tasks.size() >= kMaxQueuedTasks)
            return false;
        tasks.push_back(std::move(task));
        changed.notify_one();
        return true;
    }

    /// Empty once the queue has ended.
    Task take()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return ended || !tasks.empty(); });
        // The end goes before waiting tasks, which is how those left over are dropped.
        if (ended)
            return {};
        // Moved out, so that the task runs without the mutex and may itself dispatch or terminate.
        Task task = std::move(tasks.front());
        tasks.pop_front();
        return task;
    }

    void end()
    {
        const std::lock_guard lock(mutex);
        ended = true;
        changed.notify_one();
    }

    bool hasEnded()
    {
        const std::lock_guard lock(mutex);
        return ended;
    }

    std::mutex mutex; // guards tasks and ended
    std::condition_variable changed;
    std::deque<Task> tasks;
    bool ended = false;
    // GUI thread only. The widget owns the browser, which lives as long as it.
    QPointer<QWidget> widget;
    // Not reset when the widget goes, so it may be used only while `widget` is not null.
    Browser* browser = nullptr;
};

// A second call finds the hidden child that the first one left and adds none. OpenGL is asked for
// last, so it starts only where such a child is really to be added.
void prepareWebViewHost(QWidget* host)
{
    // A window that holds an OpenGL widget gets the kind of surface that the browser needs from the start.
    // Where there is no OpenGL, such a widget would crash the window's first picture instead.
    if (QGuiApplication::platformName() == "xcb"
        && !host->findChild<QOpenGLWidget*>({}, Qt::FindDirectChildrenOnly) && openSharedOpenGlContext())
        (new QOpenGLWidget(host))->hide();
}

std::string whyThreadCannotRunWebView()
{
    if (!hasWidgets())
        return "Embedded webview requires a widget application.";
    // The check above has to come first: without an application object, qApp is null.
    if (QThread::currentThread() == qApp->thread())
        return "Embedded webview requires a thread other than the GUI thread.";
    return {};
}

ModuleState browserEngineState()
{
    return browserEngine().state();
}

// Returns before the page exists, because the constructor only queues its making.
std::unique_ptr<WebView> WebView::create(const WebViewHost& host)
{
    MakeBrowser* const makeBrowser = hasWidgets() ? browserMaker() : nullptr;
    return std::unique_ptr<WebView>(makeBrowser ? new WebView(host, makeBrowser) : nullptr);
}

WebView::WebView(const WebViewHost& host, MakeBrowser* makeBrowser)
    : m_shared(std::make_shared<Shared>())
{
    const auto createBrowser = [shared = m_shared, host, makeBrowser] {
        // No host at all means a window of its own, but a host that has become null was destroyed
        // meanwhile. Ending the queue then lets `run` return instead of waiting for a page that
        // never comes.
        if (shared->hasEnded() || (host && host->isNull()))
            return shared->end();
        // Called by the browser on the GUI thread; the queue carries the message over to the
        // driving thread, where the bindings live.
        const auto onMessage = [shared](const QString& message) {
            shared->push([message](WebView& view) { view.onPageMessage(message); });
        };
        shared->browser = makeBrowser(host ? host->data() : nullptr, onMessage, !openSharedOpenGlContext());
        shared->widget = shared->browser->widget();
        // Covers a window that the user closes as well as a host that takes its child widget with
        // it.
        QObject::connect(shared->widget, &QObject::destroyed, qApp, [shared] { shared->end(); });
        shared->widget->show();
    };
    // Later calls are queued to the same object and so run after this one: a `navigate` right
    // after `create` already finds the browser.
    QMetaObject::invokeMethod(qApp, createBrowser, Qt::QueuedConnection);
}

WebView::~WebView()
{
    // Comes first, so that a browser whose making is still queued is not made at all. If it was
    // made already, the call posted next finds the widget and deletes it.
    terminate();
    post([](Browser& browser) {
        browser.widget()->hide();
        browser.widget()->deleteLater(); // this may run in an event loop of the browser's own
    });
}

WebViewResult WebView::setTitle(const std::string& title)
{
    return post(
        [title](Browser& browser) { browser.widget()->setWindowTitle(QString::fromStdString(title)); });
}

WebViewResult WebView::setSize(int width, int height)
{
    if (width < 1 || height < 1)
        return WebViewResult::InvalidArgument;
    return post([width, height](Browser& browser) { browser.widget()->resize(width, height); });
}

void WebView::showMaximized()
{
    post([](Browser& browser) { browser.widget()->showMaximized(); });
}

void WebView::fitToHost()
{
    post([](Browser& browser) {
        // A window of its own has no parent and keeps its size. The host's rect starts at 0,0,
        // which is what a child's geometry is relative to: a host of 800 by 600 gives 0,0,800,600.
        if (const QWidget* host = browser.widget()->parentWidget())
            browser.widget()->setGeometry(host->rect());
    });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): try_emplace does move it
WebViewResult WebView::bind(const std::string& name, Binding binding)
{
    if (name.empty() || !binding)
        return WebViewResult::InvalidArgument;
    // A name that is taken keeps its first binding.
    if (!m_bindings.try_emplace(name, std::move(binding)).second)
        return WebViewResult::Duplicate;
    return installScripts();
}

WebViewResult WebView::completeCall(const std::string& callId, const std::string& jsonResult)
{
    // Both texts are encoded as JSON strings, so no quote in them can end the script's literal
    // early. Id "k3-1" with result {"a":1} gives (...["k3-1","{\"a\":1}"]), and the page parses
    // the second string again. A document that does not know the id ignores the call.
    const QString arguments = toJson({QString::fromStdString(callId), QString::fromStdString(jsonResult)});
    return eval("window.__wv_complete?.(..." + arguments.toStdString() + ");");
}

WebViewResult WebView::addInitScript(const std::string& script)
{
    m_initScripts.push_back(script);
    return installScripts();
}

WebViewResult WebView::navigate(const std::string& url)
{
    const QUrl address(QString::fromStdString(url));
    if (!address.isValid())
        return WebViewResult::InvalidArgument;
    return post([address](Browser& browser) { browser.load(address); });
}

WebViewResult WebView::eval(const std::string& script)
{
    return post([script](Browser& browser) { browser.evaluate(QString::fromStdString(script)); });
}

WebViewResult WebView::run()
{
    // An empty task is the sign of the end, which is why `dispatch` refuses one.
    while (const Task task = m_shared->take())
        task(*this);
    return WebViewResult::Ok;
}

WebViewResult WebView::dispatch(Task task)
{
    if (!task)
        return WebViewResult::InvalidArgument;
    return m_shared->push(std::move(task)) ? WebViewResult::Ok : WebViewResult::InvalidState;
}

void WebView::terminate()
{
    m_shared->end();
}

// Ok means that the action is queued, not that it has run. The widget is tested when the action's
// turn comes, on the GUI thread, and the action is skipped if there was never a browser or its
// widget has gone.
WebViewResult WebView::post(std::function<void(Browser&)> action)
{
    const auto call = [shared = m_shared, action = std::move(action)] {
        if (shared->widget)
            action(*shared->browser);
    };
    return QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection) ? WebViewResult::Ok
                                                                       : WebViewResult::InvalidState;
}

// Builds the whole script anew each time, since the browser replaces the former one. The bindings
// come first, so that init scripts can call them.
WebViewResult WebView::installScripts()
{
    // One script, because the browser keeps no order among several.
    QJsonArray names;
    for (const auto& binding : m_bindings)
        names.append(QString::fromStdString(binding.first));
    // Both places are filled in one pass, so a "%2" within a bound name stays as it is.
    QString source = QString(kBindingScript).arg(toJson(names), Browser::kMessagePrefix);
    // Each script has a try block of its own, so that one that throws does not stop the next. The
    // line break after it keeps a closing // comment from swallowing the brace.
    for (const std::string& script : m_initScripts)
        source
            += "try {\n" + QString::fromStdString(script) + "\n} catch (error) { console.error(error); }\n";
    return post([source](Browser& browser) { browser.setDocumentScript(source); });
}

// Runs as a task on the driving thread, so the bindings need no lock.
void WebView::onPageMessage(const QString& message)
{
    // ["add","k3-1","[1,2]"] calls the binding "add" with id k3-1 and arguments [1,2]. Anything
    // that is not a JSON array gives an empty one, whose texts are all empty, and `bind` lets no
    // empty name in, so nothing is called.
    const QJsonArray call = QJsonDocument::fromJson(message.toUtf8()).array();
    const auto text = [&call](qsizetype index) { return call.at(index).toString().toStdString(); };
    if (const auto binding = m_bindings.find(text(0)); binding != m_bindings.end())
        binding->second(text(1), text(2));
}

} // namespace platform
