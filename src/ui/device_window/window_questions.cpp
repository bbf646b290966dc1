#include "ui/device_window/window_questions.h"

#include "core/config_manager.h"
#include "platform/desktop/foreground.h"
#include "ui/common/kept_within.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/device_window/os_confirm_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

constexpr auto kFollowInterval = std::chrono::milliseconds(100);

} // namespace

WindowQuestions::WindowQuestions(QWidget* window, ConfigManager& config)
    : m_window(window)
    , m_config(config)
{
    window->installEventFilter(this);
    m_follow.setInterval(kFollowInterval);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        if (!m_open)
            m_follow.stop();
        else if (m_open->isVisible() && m_window->isVisible())
            placeOpenQuestion();
    });
    connect(this, &WindowQuestions::withdrawn, this, [this] {
        m_open = nullptr;
        m_backWithTheWindow = false;
    });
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
    connect(dialog, &QDialog::finished, this, [this, dialog] { onFinished(dialog); });

    // A popup, which no window manager places, stacks or focuses: it lies where it is put, holds the keys and
    // the pointer while it is open, and the keys never leave the device window. A press anywhere else is
    // taken as "cancel", and goes no further.
    dialog->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_NoMouseReplay);
    dialog->installEventFilter(this);
    m_open = dialog;
    m_follow.start();
    placeOpenQuestion();
    dialog->show();
}

void WindowQuestions::onFinished(QDialog* dialog)
{
    // Qt closes the popups of a window that hides and shows again, as one made anew does on some desktops,
    // which is no answer: the question comes back with the window. Its buttons and Escape answer it without
    // closing it. A withdrawn question is no longer open.
    if (dialog == m_open && dialog->result() == QDialog::Rejected
        && std::exchange(m_closedWithTheWindow, false))
        return;
    if (dialog == m_open)
        m_open = nullptr;
    dialog->deleteLater();
}

bool WindowQuestions::eventFilter(QObject* watched, QEvent* event)
{
    const bool ofTheWidget = watched == m_window; // or of its native window
    switch (m_open ? event->type() : QEvent::None) {
    case QEvent::Close:
        m_closedWithTheWindow = watched == m_open && m_backWithTheWindow;
        break;
    case QEvent::Hide:
        m_backWithTheWindow = m_backWithTheWindow || ofTheWidget;
        break;
    case QEvent::Show: // a window made anew has a new native window
        if (ofTheWidget && m_backWithTheWindow)
            m_window->windowHandle()->installEventFilter(this);
        break;
    case QEvent::Expose:
        if (m_backWithTheWindow && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed())
            QTimer::singleShot(0, this, &WindowQuestions::reopenQuestion);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowQuestions::reopenQuestion()
{
    m_backWithTheWindow = false;
    if (!m_open)
        return;
    placeOpenQuestion();
    m_open->show();
}

void WindowQuestions::placeOpenQuestion()
{
    platform::learnWindowPosition(m_window); // which Qt may not know, where the window manager placed it
    const QPoint middle = m_window->geometry().center();
    const QScreen* screen = QGuiApplication::screenAt(middle);
    const QRect room = (screen ? screen : m_window->screen())->availableGeometry();
    m_open->move(keptWithin(QRect(middle - m_open->rect().center(), m_open->size()), room));
}
