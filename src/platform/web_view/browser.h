#pragma once

#include <QWebEngineView>

#include <functional>

namespace platform {

/// The widget behind a `WebView`. GUI thread. The first one starts the browser engine.
class Browser : public QWebEngineView {
public:
    using MessageHandler = std::function<void(const QString& message)>;

    /// A console message that begins with this is meant for the host.
    static constexpr char kMessagePrefix[] = "__wv_call:";

    /// Without a host it is a window that deletes itself when closed.
    Browser(QWidget* host, MessageHandler onMessage);

    /// Replaces the script that runs whenever a document is created.
    void setDocumentScript(const QString& source);
    void evaluate(const QString& script);
};

} // namespace platform
