#include "ui/device_window/window_questions.h"

#include "core/config_manager.h"
#include "platform/desktop/foreground.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/device_window/os_confirm_dialog.h"

#include <QApplication>
#include <QDebug>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

constexpr auto kKeyboardCheckInterval = 50ms;
constexpr int kKeyboardChecks = 20;
constexpr int kTimesNowhere = 2; // in a row, when the window manager is done with the question

} // namespace

WindowQuestions::WindowQuestions(QWidget* window, ConfigManager& config)
    : m_window(window)
    , m_config(config)
{
    m_keyboardCheck.setInterval(kKeyboardCheckInterval);
    connect(&m_keyboardCheck, &QTimer::timeout, this, &WindowQuestions::checkKeyboard);
}

void WindowQuestions::askToPowerOff(bool reboot)
{
    ask(new os_ConfirmDialog(reboot ? os_ConfirmDialog::Reboot : os_ConfirmDialog::ShutDown, m_window),
        [this, reboot] { emit powerOffConfirmed(reboot); });
}

void WindowQuestions::toggleMicrophone()
{
    const bool recording = m_config.getRecordState();
    if (m_config.IsVaneDevice() && recording) {
        ask(new os_ConfirmDialog(os_ConfirmDialog::MicrophoneOff, m_window),
            [this] { m_config.setRecordState(false); });
        return;
    }
    if (!m_config.IsVaneDevice())
        m_config.setRecordInitState(true);
    m_config.setRecordState(!recording);
}

void WindowQuestions::askToClose()
{
    if (m_config.getosCloseDisplayState()) {
        emit closeConfirmed(m_config.getosCloseType());
        return;
    }
    auto* dialog = new DismissDialog(m_config.getosCloseType(), true, m_window);
    ask(dialog, [this, dialog] {
        m_config.setosCloseDisplayState(dialog->isNoRemind());
        m_config.setosCloseType(dialog->closeType());
        emit closeConfirmed(dialog->closeType());
    });
}

void WindowQuestions::ask(QDialog* dialog, std::function<void()> onAccepted)
{
    emit withdrawn(); // a question left under this one would go on counting down, and confirm itself
    connect(this, &WindowQuestions::withdrawn, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, std::move(onAccepted));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::finished, this, [this] {
        m_keyboardChecks = 0;
        m_timesNowhere = 0;
        m_keyboardCheck.start();
    });
    dialog->move(m_window->geometry().center() - dialog->rect().center());
    dialog->setModal(true);
    dialog->show();
}

void WindowQuestions::checkKeyboard()
{
    // Asked again, or put away; Qt's own account of the keyboard can be wrong here, so the server is asked.
    if (QApplication::activeModalWidget() || !m_window->isVisible() || m_window->isMinimized()
        || ++m_keyboardChecks > kKeyboardChecks) {
        m_keyboardCheck.stop();
        return;
    }
    if (!platform::keyboardIsNowhere()) {
        m_keyboardCheck.stop(); // given to a window, of this program or another
        return;
    }
    if (++m_timesNowhere < kTimesNowhere)
        return;
    m_keyboardCheck.stop();
    qInfo() << "no window has the keyboard after a question of the device window, which is mapped anew to "
               "take it";
    emit keyboardLeftNowhere();
}
