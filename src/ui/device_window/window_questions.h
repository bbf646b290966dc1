#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class ConfigManager;
class QDialog;
class QWidget;

/// The actions of a device window that the user confirms first. Each question holds the keys and the pointer
/// while it is open but runs no nested event loop, so nothing is left on the stack when the stick is pulled
/// meanwhile. The open question stays in the middle of the window, and goes and comes back with it.
class WindowQuestions : public QObject {
    Q_OBJECT

public:
    WindowQuestions(QWidget* window, ConfigManager& config);

    void askToPowerOff(bool reboot);
    /// Asks only before an agent device loses the microphone.
    void toggleMicrophone();
    /// Asks what closing means, unless the user has chosen not to be asked again.
    void askToClose();

signals:
    void powerOffConfirmed(bool reboot);
    void closeConfirmed(bool endSession);
    /// Emit it to reject whatever question is open.
    void withdrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask(QDialog* dialog, std::function<void()> onAccepted);
    void onFinished(QDialog* dialog);
    void placeOpenQuestion();
    void reopenQuestion();

    QWidget* m_window;
    ConfigManager& m_config;
    QPointer<QDialog> m_open; ///< asked and not yet answered or withdrawn
    /// Follows the window while a question is open, as it turns, leaves full screen or is put elsewhere, also
    /// by a window manager that moves it without telling Qt.
    QTimer m_follow;
    bool m_backWithTheWindow = false;   ///< the window hid while the question was open
    bool m_closedWithTheWindow = false; ///< by Qt, meanwhile, as the popup of a window that hid
};
