#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCall;

namespace platform {

/// What a toast says. Both are plain text; the body may have several lines.
struct ToastText {
    QString title;
    QString body;
};

/// One desktop notification. No operation waits for the notification server. GUI thread only.
class Toast : public QObject {
    Q_OBJECT

public:
    enum class DismissReason { UserCanceled = 0, ApplicationHidden = 1, TimedOut = 2 };

    /// Shows a toast that nobody follows: it cannot be clicked, updated or hidden.
    static void showOnce(const ToastText& text);

    using QObject::QObject;
    /// Hides the toast.
    ~Toast() override;

    /// False when the desktop cannot be reached at all. Otherwise `shown` or `showFailed` follows.
    bool show(const ToastText& text);
    /// Replaces the text in place. `updated` or `updateFailed` follows, once for a burst of updates.
    void update(const ToastText& text);
    /// Takes the toast off the screen for good, even one that is still on its way. No signal follows.
    void hide();

signals:
    void shown();
    void showFailed(const QString& error);
    void updated();
    void updateFailed();
    void activated();
    void dismissed(platform::Toast::DismissReason reason);

private slots:
    void onActionInvoked(uint id);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const ToastText& text);
    void onAnswer(const QDBusPendingCall& call);

    uint m_id = 0; ///< The server's number for the toast, while it is on the screen.
    bool m_awaitingAnswer = false;
    bool m_hidden = false;
    std::optional<ToastText> m_nextText; ///< Only the newest update waits for the answer.
};

} // namespace platform
