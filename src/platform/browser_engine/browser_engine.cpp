// The browser engine, in a module of its own: loading it costs more memory and start-up time than the
// rest of the program, and few sessions show a page.

#include "platform/web_view/browser.h"
#include "platform/web_view/web_view.h"

#include <QApplication>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

namespace {

/// A profile must outlive its pages, and end before the engine does.
class Profile : public QWebEngineProfile {
public:
    static Profile& instance()
    {
        if (!s_instance) {
            s_instance = new Profile;
            qAddPostRoutine([] { delete std::exchange(s_instance, nullptr); });
        }
        return *s_instance;
    }

    void addUser(QWidget* browser)
    {
        m_users.removeAll(nullptr);
        m_users.append(browser);
    }

private:
    Profile()
        : QWebEngineProfile("Tarnix")
    {
        if (const QString folder = qEnvironmentVariable(kWebViewDataDirVariable); !folder.isEmpty()) {
            setPersistentStoragePath(folder);
            setCachePath(folder);
        }
        // The disk cache and the icon database would store each page's address, with any key in it.
        setHttpCacheType(MemoryHttpCache);
        settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    }

    ~Profile() override
    {
        for (const QPointer<QWidget>& browser : std::as_const(m_users))
            delete browser.data();
    }

    static inline Profile* s_instance = nullptr;
    QList<QPointer<QWidget>> m_users;
};

class Page : public QWebEnginePage {
public:
    Page(Browser::MessageHandler onMessage, QObject* parent)
        : QWebEnginePage(&Profile::instance(), parent)
        , m_onMessage(std::move(onMessage))
    {
    }

protected:
    // The page's own messages stay out of the log: each carries the page's address.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override
    {
        const QLatin1String prefix(Browser::kMessagePrefix);
        if (message.startsWith(prefix))
            m_onMessage(message.mid(prefix.size()));
    }

private:
    const Browser::MessageHandler m_onMessage;
};

class EngineBrowser : public QWebEngineView, public Browser {
public:
    EngineBrowser(QWidget* host, MessageHandler onMessage)
        : QWebEngineView(host)
    {
        setObjectName("webView");
        setAttribute(Qt::WA_DeleteOnClose);
        setPage(new Page(std::move(onMessage), this));
        Profile::instance().addUser(this);
        if (host)
            setGeometry(host->rect());
    }

    QWidget* widget() override { return this; }

    void setDocumentScript(const QString& source) override
    {
        QWebEngineScript script;
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        page()->scripts().clear();
        page()->scripts().insert(script);
    }

    void evaluate(const QString& script) override
    {
        page()->runJavaScript(script, QWebEngineScript::MainWorld);
    }
    void load(const QUrl& address) override { QWebEngineView::load(address); }
};

} // namespace

} // namespace platform

extern "C" Q_DECL_EXPORT platform::Browser*
tarnixMakeBrowser(QWidget* host, platform::Browser::MessageHandler onMessage, bool drawInSoftware)
{
    // The engine draws through Qt Quick, which takes OpenGL for granted unless told otherwise.
    if (drawInSoftware)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return new platform::EngineBrowser(host, std::move(onMessage));
}
