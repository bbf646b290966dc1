#pragma once

#include <QObject>

#include <memory>

/// The host's clipboard, for threads that must not wait for the GUI thread, where alone it can be
/// used. Requests are served there in their order. Belongs to no thread.
class HostClipboard : public QObject, public std::enable_shared_from_this<HostClipboard> {
    Q_OBJECT

public:
    struct Content {
        QString text;
        quint64 changeCount = 0; ///< Tells a text from the same one copied again.

        bool operator==(const Content&) const = default;
    };

    static std::shared_ptr<HostClipboard> create();

    /// Answered by `contentRead`.
    void read();
    /// Answered by `caughtUp`, after all earlier requests.
    void catchUp();
    void write(const QString& text);

signals:
    void contentRead(const HostClipboard::Content& content);
    void caughtUp();

private:
    HostClipboard() = default;
};
