#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class ConfigManager;
class QDialog;

/// The actions of a device window that the user confirms first. Each question is modal but runs no
/// nested event loop, so nothing is left on the stack when the stick is pulled meanwhile.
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
    /// A question has closed, and the window manager has given the keyboard to no window since.
    void keyboardLeftNowhere();

private:
    void ask(QDialog* dialog, std::function<void()> onAccepted);
    void checkKeyboard();

    QWidget* m_window;
    ConfigManager& m_config;
    QTimer m_keyboardCheck;
    int m_keyboardChecks = 0;
    int m_timesNowhere = 0;
};
