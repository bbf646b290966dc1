#include "ui/device_window/full_screen_mode.h"

#include "media/video_render_player_widget.h"
#include "ui/common/shortcut_text.h"
#include "ui/common/text_tool_tip.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_geometry.h"

#include <QEvent>
#include <QScreen>

namespace {

constexpr int kHintFadeInMs = 1000;
constexpr int kHintDisplayMs = 10000;
constexpr double kHintTopShare = 0.02; // of the screen's height
constexpr int kHintLatestMs = 1000;    // after the request for full screen

} // namespace

FullScreenMode::FullScreenMode(OsFormUi& ui, WindowGeometry& geometry)
    : m_ui(ui)
    , m_geometry(geometry)
    , m_hint(new TextToolTip(ui.window, true))
{
    m_hint->setObjectName("fullScreenHint");
    // Inside the window, over the picture's own native window: a window of its own would be placed and
    // stacked by each window manager its way, beneath the full-screen window or also at the screen's edge.
    m_hint->embedInParent();
    m_hintDue.setSingleShot(true);
    m_hintDue.setInterval(kHintLatestMs);
    connect(&m_hintDue, &QTimer::timeout, this, &FullScreenMode::showHint);
    m_ui.window->installEventFilter(this);
}

void FullScreenMode::enter()
{
    if (m_geometry.isFullScreen())
        return;
    setDecorated(false);
    m_geometry.enterFullScreen();
    showHintWhenFilling();
}

void FullScreenMode::leave()
{
    if (!m_geometry.isFullScreen())
        return;
    m_hintDue.stop();
    m_hint->hideTip();
    setDecorated(true);
    m_geometry.leaveFullScreen();
    m_ui.window->setFocus(Qt::OtherFocusReason);
}

void FullScreenMode::setDecorated(bool decorated)
{
    m_ui.player->renderWidget()->setStyleSheet(decorated ? "background-color: #F5F5F5;"
                                                         : "background-color: #000000;");
    m_ui.setBorderMargins(decorated);
    m_ui.setSidebarVisible(decorated);
    m_ui.menuBar->setVisible(decorated);
}

void FullScreenMode::showHintWhenFilling()
{
    m_hintDue.start();
    QTimer::singleShot(0, this, &FullScreenMode::showHintIfFilling); // it may cover it already
}

void FullScreenMode::showHintIfFilling()
{
    const QScreen* screen = m_ui.window->screen();
    if (m_hintDue.isActive() && screen && m_ui.window->size() == screen->size()) {
        m_hintDue.stop();
        showHint();
    }
}

bool FullScreenMode::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // A window manager slower than the hint's latest moment fills the screen after the hint has shown.
        if (m_hint->isShowing())
            m_hint->pointAt(hintAnchor());
        showHintIfFilling();
    }
    return false;
}

void FullScreenMode::showHint()
{
    const QString keys = shortcutText(m_exitKeys);
    m_hint->showTip(tr("按 %1 键退出全屏").arg(keys), hintAnchor(), kHintFadeInMs, kHintDisplayMs, keys);
}

QPoint FullScreenMode::hintAnchor() const
{
    const QRect area = m_ui.window->rect();
    return {area.center().x(), static_cast<int>(area.height() * kHintTopShare)};
}
