#include "ui/device_window/window_questions.h"

#include "core/config_manager.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/device_window/os_confirm_dialog.h"

#include <QSystemTrayIcon>

WindowQuestions::WindowQuestions(QWidget* window, ConfigManager& config)
    : m_window(window)
    , m_config(config)
{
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
    dialog->setTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable());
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
    dialog->move(m_window->geometry().center() - dialog->rect().center());
    dialog->setModal(true);
    dialog->show();
}
