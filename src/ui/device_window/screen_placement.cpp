#include "ui/device_window/screen_placement.h"

#include "media/video_render_player_widget.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_frame.h"
#include "ui/device_window/window_geometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

using namespace std::chrono_literals;

namespace {

constexpr auto kDebounce = 150ms;
constexpr std::chrono::milliseconds kRelayoutDelays[] = {0ms, 80ms, 200ms, 500ms};

} // namespace

ScreenPlacement::ScreenPlacement(OsFormUi& ui, const WindowGeometry& geometry, const WindowFrame& frame)
    : m_ui(ui)
    , m_window(ui.window)
    , m_geometry(geometry)
    , m_frame(frame)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDebounce);
    connect(&m_timer, &QTimer::timeout, this, &ScreenPlacement::place);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenPlacement::schedule);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenPlacement::onScreenRemoved);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        m_memory.screenAdded(screen->name());
        schedule();
    });
    connect(&frame, &WindowFrame::dragStarted, this, [this] { m_memory.forgetRemovedScreen(); });
    connect(&frame, &WindowFrame::dragFinished, this, [this] { recordScreen(true); });
    m_window->installEventFilter(this);
}

bool ScreenPlacement::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        onShown();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        recordScreen(false);
        break;
    case QEvent::WindowStateChange:
        if (static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized))
            schedule();
        break;
    default:
        break;
    }
    return false;
}

void ScreenPlacement::onShown()
{
    connect(m_window->windowHandle(), &QWindow::screenChanged, this, &ScreenPlacement::schedule,
            Qt::UniqueConnection);
    recordScreen(false);
    if (m_memory.returnedScreen())
        schedule();
}

void ScreenPlacement::onScreenRemoved(QScreen* screen)
{
    if (!m_geometry.isFullScreen()) {
        const bool heldWindow
            = screen == m_window->screen() || screen->geometry().contains(m_window->frameGeometry().center());
        m_memory.screenRemoved(screen->name(), screen->availableGeometry(), m_window->geometry(), heldWindow);
    }
    schedule();
}

void ScreenPlacement::schedule()
{
    m_timer.start();
}

void ScreenPlacement::place()
{
    if (!isShown())
        return;
    if (m_frame.isDragging()) {
        schedule();
        return;
    }

    QScreen* const returned = returnedScreen();
    const QScreen* target = returned ? returned : m_window->screen();
    if (target && !m_geometry.isFullScreen()) {
        const QScopedValueRollback placing(m_placing, true);
        const QRect area = target->availableGeometry();
        const QRect wanted = returned ? m_memory.formerGeometry(area) : m_window->geometry();
        m_window->setGeometry(m_geometry.sizeModel().placedInside(wanted, area));
        if (returned) {
            m_memory.record(returned->name(), m_window->geometry(), true);
            m_memory.forgetRemovedScreen();
        }
    }

    for (const auto delay : kRelayoutDelays)
        QTimer::singleShot(delay, this, [this, delay] { relayOut(delay == kRelayoutDelays[0]); });
    emit placed();
}

void ScreenPlacement::relayOut(bool firstPass)
{
    if (!isShown())
        return;
    for (QLayout* layout : {m_window->layout(), m_ui.mainPage->layout(), m_ui.player->layout()}) {
        layout->invalidate();
        layout->activate();
    }
    if (firstPass)
        m_ui.player->clearRenderedFrame();
    m_ui.player->resetNativeRender();
    m_ui.requestFreshFrame();
    emit relaidOut();
    m_window->update();
}

void ScreenPlacement::recordScreen(bool placedByUser)
{
    if (m_placing || !m_window->isVisible() || m_geometry.isFullScreen())
        return;
    const QScreen* screen = QGuiApplication::screenAt(m_window->frameGeometry().center());
    if (!screen)
        screen = m_window->screen();
    if (screen)
        m_memory.record(screen->name(), m_window->geometry(), placedByUser);
}

QScreen* ScreenPlacement::returnedScreen() const
{
    const auto name = m_memory.returnedScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

bool ScreenPlacement::isShown() const
{
    return m_window->isVisible() && !m_window->isMinimized();
}
