#include "ui/device_window/window_questions.h"

#include "core/config_manager.h"
#include "ui/common/kept_within.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/device_window/os_confirm_dialog.h"

#include <QGuiApplication>
#include <QScreen>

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

    // A popup, which no window manager places, stacks or focuses: it lies where it is put, holds the keys and
    // the pointer while it is open, and the keys never leave the device window. A press anywhere else is
    // taken as "cancel", and goes no further.
    dialog->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_NoMouseReplay);
    const QPoint middle = m_window->geometry().center();
    const QScreen* screen = QGuiApplication::screenAt(middle);
    const QRect room = (screen ? screen : m_window->screen())->availableGeometry();
    dialog->move(keptWithin(QRect(middle - dialog->rect().center(), dialog->size()), room));
    dialog->show();
}
