#include "ui/device_window/agent_overlays.h"

#include "agent/chat_task_tip.h"
#include "agent/chat_widget.h"
#include "agent/task_takeover_tip.h"
#include "media/video_render_player_widget.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_geometry.h"

#include <QEvent>

using namespace std::chrono_literals;

namespace {

constexpr auto kTakeoverIdleTime = 3000ms;
constexpr auto kSettleTime = 160ms;
constexpr auto kBackdropInterval = 100ms;
constexpr auto kAfterFade = 200ms;

constexpr double kLandscapeScale = 1.2;
constexpr double kSideMarginShare = 0.2; // of the picture's width, both sides together
// An overlay's distance from the picture's bottom: a share of the window's height, and a fixed gap.
constexpr double kPortraitLiftShare = 0.04;
constexpr double kLandscapeLiftShare = 0.06;
constexpr int kBottomGap = 20;

void present(QWidget* overlay)
{
    overlay->show();
    overlay->raise();
}

} // namespace

AgentOverlays::AgentOverlays(OsFormUi& ui, const WindowGeometry& geometry, TarnVaneChatWidget& chat)
    : m_ui(ui)
    , m_geometry(geometry)
    , m_chat(chat)
    , m_taskTip(new TarnVaneChatTaskTip(ui.window))
    , m_takeoverBar(new TarnVaneTaskTakeoverTip(ui.window))
{
    m_takeoverTimer.setSingleShot(true);
    m_takeoverTimer.setInterval(kTakeoverIdleTime);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleTime);
    m_backdropTimer.setInterval(kBackdropInterval);
    connect(&m_takeoverTimer, &QTimer::timeout, this, [this] { showTakeoverLook(m_restingLook); });
    connect(&m_settleTimer, &QTimer::timeout, this, &AgentOverlays::place);
    connect(&m_backdropTimer, &QTimer::timeout, this, &AgentOverlays::refreshBackdrop);
    react(&m_fade, &OverlayFade::finished, [this] {
        if (m_takeoverBar->isHidden())
            m_takeoverBar->setTakeoverActive(false);
    });

    connectChat();
    connectTaskTip();
    connectTakeoverBar();
    ui.window->installEventFilter(this);
    ui.player->installEventFilter(this);
}

void AgentOverlays::suspend()
{
    m_fade.finish();
    m_backdropTimer.stop();
    m_takeoverTimer.stop();
    if (m_takeoverBar->isVisible())
        m_pending = Pending::TakeoverBar;
    else if (m_taskTip->isVisible())
        m_pending = Pending::TaskTip;
    m_taskTip->hide();
    m_takeoverBar->hide();
    publish();
}

void AgentOverlays::bringBack()
{
    if (!isWindowShown())
        return;
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    if (pending == Pending::TaskTip) {
        presentTaskTip();
    } else if (pending == Pending::TakeoverBar && m_takeoverLook) {
        showTakeoverLook(*m_takeoverLook);
    } else if (pending == Pending::TakeoverBar) {
        m_takeoverBar->setGeometry(takeoverBarRect(m_takeoverBar->isBarShown()));
        present(m_takeoverBar);
    }
    publish();
}

void AgentOverlays::reset()
{
    m_settleTimer.stop();
    onTaskTipVisibleChanged(false, {});
    publish();
}

void AgentOverlays::place()
{
    if (m_taskTip->isVisible())
        placeTaskTip();
    if (m_takeoverBar->isVisible())
        m_takeoverBar->setGeometry(takeoverBarRect(m_takeoverBar->isBarShown()));
}

void AgentOverlays::noteUserActivity()
{
    if (!m_takeoverLook || !m_takeoverBar->isVisible())
        return;
    if (m_takeoverLook == TakeoverLook::Labelled)
        showTakeoverLook(TakeoverLook::Thin);
    if (m_takeoverLook == TakeoverLook::Thin)
        m_restingLook = TakeoverLook::Labelled;
    m_takeoverTimer.start();
}

bool AgentOverlays::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize) {
        place();
    } else if (watched == m_ui.window
               && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)) {
        if (isWindowShown()) // later, so that the overlays come up above the window
            QTimer::singleShot(0, this, &AgentOverlays::bringBack);
        else
            suspend();
    }
    return false;
}

template <typename Sender, typename Signal, typename Reaction>
void AgentOverlays::react(Sender* sender, Signal signal, Reaction reaction)
{
    connect(sender, signal, this, reaction);
    connect(sender, signal, this, &AgentOverlays::publish);
}

void AgentOverlays::connectChat()
{
    using Chat = TarnVaneChatWidget;
    react(&m_chat, &Chat::sigChatTaskTipVisibleChanged, &AgentOverlays::onTaskTipVisibleChanged);
    react(&m_chat, &Chat::sigChatTaskDescriptionChanged, [this](const QString& text) {
        m_taskTip->setTaskDescription(text);
        presentTaskTip();
    });
    react(&m_chat, &Chat::sigTaskPaused, [this] {
        if ((m_taskTip->isVisible() || m_pending == Pending::TaskTip) && !m_taskTip->isPromptMode()
            && !m_takeoverLook)
            switchToTakeoverBar(false);
    });
}

void AgentOverlays::connectTaskTip()
{
    using Tip = TarnVaneChatTaskTip;
    connect(m_taskTip, &Tip::sigTaskTipGeometryChanged, this, [this] {
        placeTaskTip();
        placeWhenSettled();
    });
    react(m_taskTip, &Tip::sigTopHandleClicked, [this] { switchToTakeoverBar(true); });
    react(m_taskTip, &Tip::sigManualTakeoverClicked, [this] { switchToTakeoverBar(false); });
    react(m_taskTip, &Tip::sigEndTaskClicked, [this] { m_chat.cancelTask(); });
    react(m_taskTip, &Tip::sigContinueTaskFromConfirmClicked, [this] {
        returnToTaskTip(true);
        m_chat.resumeTask();
    });
}

void AgentOverlays::connectTakeoverBar()
{
    using Bar = TarnVaneTaskTakeoverTip;
    connect(m_takeoverBar, &Bar::sigPreferredSizeChanged, this, &AgentOverlays::place, Qt::QueuedConnection);
    react(m_takeoverBar, &Bar::sigContinueTaskClicked, [this] { returnToTaskTip(true); });
    react(m_takeoverBar, &Bar::sigTaskRunningBarClicked,
          [this] { returnToTaskTip(m_taskTip->isExpanded()); });
    react(m_takeoverBar, &Bar::sigTakeoverClicked, [this] {
        m_chat.pauseTask();
        showTakeoverLook(TakeoverLook::Labelled);
    });
    react(m_takeoverBar, &Bar::sigTakeoverBarClicked, [this](bool textVisible) {
        if (!m_takeoverLook)
            return;
        m_restingLook = textVisible ? TakeoverLook::Labelled : TakeoverLook::Thin;
        showTakeoverLook(TakeoverLook::ResumePrompt);
    });
    react(m_takeoverBar, &Bar::sigRestoreClicked, [this] {
        returnToTaskTip(true);
        m_chat.resumeTask();
    });
    react(m_takeoverBar, &Bar::sigTerminateTaskClicked, &AgentOverlays::askWhetherToEndTask);
}

void AgentOverlays::publish()
{
    const bool blocked
        = m_taskTip->isVisible() || (m_takeoverBar->isVisible() && !m_takeoverBar->isTakeoverActive());
    if (std::exchange(m_inputBlocked, blocked) != blocked)
        emit inputBlockedChanged(blocked);
}

void AgentOverlays::onTaskTipVisibleChanged(bool visible, const QString& text)
{
    resetTakeover();
    if (!visible) {
        m_backdropTimer.stop();
        m_taskTip->resetTask();
        return;
    }
    if (!text.trimmed().isEmpty())
        m_taskTip->setTipText(text);
    presentTaskTip();
}

void AgentOverlays::presentTaskTip()
{
    if (!canPresent(Pending::TaskTip))
        return;
    placeTaskTipWithBackdrop();
    present(m_taskTip);
    QTimer::singleShot(0, this, &AgentOverlays::place);
}

void AgentOverlays::returnToTaskTip(bool expanded)
{
    if (!isWindowShown()) {
        resetTakeover();
        m_pending = Pending::TaskTip;
        return;
    }
    m_fade.finish();
    leaveTakeoverMode();
    m_chat.setManualTakeover(false);
    if (expanded)
        m_taskTip->showExpanded();
    else
        m_taskTip->showAutomationRunning();
    placeTaskTip();
    m_fade.start(m_takeoverBar, m_taskTip);
    QTimer::singleShot(kAfterFade, this, [this] {
        if (m_taskTip->isVisible())
            placeTaskTipWithBackdrop();
    });
}

void AgentOverlays::askWhetherToEndTask()
{
    resetTakeover();
    m_chat.setManualTakeover(true);
    m_taskTip->showPausedPrompt();
    presentTaskTip();
}

void AgentOverlays::switchToTakeoverBar(bool taskRunningBar)
{
    m_fade.finish();
    leaveTakeoverMode();
    m_backdropTimer.stop();
    m_chat.setManualTakeover(true);
    m_takeoverBar->setTakeoverActive(false);
    if (taskRunningBar)
        m_takeoverBar->showTaskRunningBar(takeoverBarRect(true), false);
    if (!canPresent(Pending::TakeoverBar))
        return;
    m_takeoverBar->setGeometry(takeoverBarRect(taskRunningBar));
    m_fade.start(m_taskTip, m_takeoverBar);
}

void AgentOverlays::showTakeoverLook(TakeoverLook look)
{
    m_takeoverLook = look;
    const bool animate = m_takeoverBar->isVisible();
    if (look == TakeoverLook::ResumePrompt) {
        m_takeoverBar->showResumePrompt(takeoverBarRect(false), animate);
        m_takeoverTimer.start();
    } else {
        m_takeoverBar->setTextVisible(look == TakeoverLook::Labelled); // its size depends on that
        if (look == TakeoverLook::Labelled)
            m_takeoverBar->showUserTakeoverBar(takeoverBarRect(true), animate);
        else
            m_takeoverBar->setCollapsedState(true, takeoverBarRect(true), false);
    }
    if (canPresent(Pending::TakeoverBar))
        present(m_takeoverBar);
}

void AgentOverlays::leaveTakeoverMode()
{
    m_pending = Pending::Nothing;
    m_takeoverLook.reset();
    m_takeoverTimer.stop();
}

void AgentOverlays::resetTakeover()
{
    m_fade.finish();
    leaveTakeoverMode();
    m_takeoverBar->setTakeoverActive(false);
    m_takeoverBar->hide();
    m_chat.setManualTakeover(false);
}

bool AgentOverlays::canPresent(Pending overlay)
{
    m_pending = isWindowShown() ? Pending::Nothing : overlay;
    return m_pending == Pending::Nothing;
}

void AgentOverlays::placeTaskTip()
{
    fitToScreenPicture(m_taskTip);
    m_taskTip->move(positionFor(m_taskTip->size(), m_taskTip->pausedBottomOffset()));
}

void AgentOverlays::placeTaskTipWithBackdrop()
{
    placeTaskTip();
    m_taskTip->setBackdropImage(snapshotUnderTaskTip(), true);
    if (!m_backdropTimer.isActive())
        m_backdropTimer.start();
}

void AgentOverlays::refreshBackdrop()
{
    if (m_taskTip->isVisible())
        m_taskTip->setBackdropImage(snapshotUnderTaskTip(), false);
    else
        m_backdropTimer.stop();
}

QImage AgentOverlays::snapshotUnderTaskTip() const
{
    const QWidget* picture = m_ui.player->renderWidget();
    const QImage frame = m_ui.player->renderFrameImage(picture->size());
    const QRect covered(picture->mapFromGlobal(m_taskTip->pos()), m_taskTip->size());
    if (!covered.intersects(frame.rect()))
        return {};
    return frame.copy(covered); // transparent where it reaches beyond the frame
}

QRect AgentOverlays::takeoverBarRect(bool bar) const
{
    fitToScreenPicture(m_takeoverBar);
    const QSize size = m_takeoverBar->preferredSize(bar);
    return {positionFor(size), size};
}

QPoint AgentOverlays::positionFor(QSize overlay, int lowerBy) const
{
    const QWidget* picture = m_ui.player->renderWidget();
    const double liftShare = m_geometry.isLandscape() ? kLandscapeLiftShare : kPortraitLiftShare;
    const int lift = static_cast<int>(m_ui.window->height() * liftShare) + kBottomGap - lowerBy;
    return picture->mapToGlobal(QPoint((picture->width() - overlay.width()) / 2,
                                       std::max(0, picture->height() - lift - overlay.height())));
}

template <typename Overlay>
void AgentOverlays::fitToScreenPicture(Overlay* overlay) const
{
    const int width = m_ui.player->renderWidget()->width();
    overlay->setUiScale(m_geometry.isLandscape() ? kLandscapeScale : 1);
    overlay->setMaximumTipWidth(width - static_cast<int>(width * kSideMarginShare));
}

bool AgentOverlays::isWindowShown() const
{
    return m_ui.window->isVisible() && !m_ui.window->isMinimized();
}
