#pragma once

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace platform {

/// The page behind a `WebView`. GUI thread. Browsers come from the browser engine's module, which is
/// loaded with the first one, so that a session that never shows a page never starts the engine.
class Browser {
public:
    using MessageHandler = std::function<void(const QString& message)>;

    /// A console message that begins with this is meant for the host.
    static constexpr char kMessagePrefix[] = "__wv_call:";

    virtual ~Browser() = default;

    /// The page's widget, which owns this browser. Without a host it is a window that deletes itself
    /// when closed.
    virtual QWidget* widget() = 0;
    /// Replaces the script that runs whenever a document is created.
    virtual void setDocumentScript(const QString& source) = 0;
    virtual void evaluate(const QString& script) = 0;
    virtual void load(const QUrl& address) = 0;
};

/// What the engine's module exports under `kMakeBrowserFunction`: a page in `host`, or in a window of
/// its own when that is null. Where the window system has no OpenGL, the engine must draw in software,
/// or its first picture crashes the program.
using MakeBrowser = Browser*(QWidget* host, Browser::MessageHandler onMessage, bool drawInSoftware);
inline constexpr char kBrowserEngineModule[] = "tarnix_browser";
inline constexpr char kMakeBrowserFunction[] = "tarnixMakeBrowser";

} // namespace platform
