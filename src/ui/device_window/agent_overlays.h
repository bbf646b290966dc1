#pragma once

#include "ui/device_window/overlay_fade.h"

#include <QObject>
#include <QTimer>

#include <optional>

class OsFormUi;
class TarnVaneChatTaskTip;
class TarnVaneChatWidget;
class TarnVaneTaskTakeoverTip;
class WindowGeometry;

/// Shows the task tip or the takeover bar over the device's screen while the agent works, leads the
/// user between them, and says when the user's input must not reach the device.
class AgentOverlays : public QObject {
    Q_OBJECT

public:
    AgentOverlays(OsFormUi& ui, const WindowGeometry& geometry, TarnVaneChatWidget& chat);

    /// Hides the overlays until `bringBack`.
    void suspend();
    void bringBack();
    /// Hides the overlays and forgets the task.
    void reset();
    void place();
    /// For the end of a move or resize, after which the layout takes a moment to settle.
    void placeWhenSettled() { m_settleTimer.start(); }
    /// Gets the takeover bar out of the user's way.
    void noteUserActivity();

signals:
    void inputBlockedChanged(bool blocked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Pending { Nothing, TaskTip, TakeoverBar };
    /// What the takeover bar shows once the user has taken over.
    enum class TakeoverLook { Labelled, Thin, ResumePrompt };

    /// Connects a reaction, after which the input-blocked state is published.
    template <typename Sender, typename Signal, typename Reaction>
    void react(Sender* sender, Signal signal, Reaction reaction);
    void connectChat();
    void connectTaskTip();
    void connectTakeoverBar();
    void publish();

    void onTaskTipVisibleChanged(bool visible, const QString& text);
    void presentTaskTip();
    void returnToTaskTip(bool expanded);
    void askWhetherToEndTask();
    void switchToTakeoverBar(bool taskRunningBar);
    void showTakeoverLook(TakeoverLook look);
    void leaveTakeoverMode();
    void resetTakeover();
    /// False, with the overlay left pending, when the window is not shown.
    bool canPresent(Pending overlay);

    void placeTaskTip();
    void placeTaskTipWithBackdrop();
    void refreshBackdrop();
    QImage snapshotUnderTaskTip() const;
    QRect takeoverBarRect(bool bar) const;
    QPoint positionFor(QSize overlay, int lowerBy = 0) const;
    template <typename Overlay>
    void fitToScreenPicture(Overlay* overlay) const;
    bool isWindowShown() const;

    OsFormUi& m_ui;
    const WindowGeometry& m_geometry;
    TarnVaneChatWidget& m_chat;
    TarnVaneChatTaskTip* const m_taskTip;
    TarnVaneTaskTakeoverTip* const m_takeoverBar;
    OverlayFade m_fade;
    QTimer m_takeoverTimer;
    QTimer m_settleTimer;
    QTimer m_backdropTimer;

    bool m_inputBlocked = false;
    Pending m_pending = Pending::Nothing; // what should be visible once the window is
    std::optional<TakeoverLook> m_takeoverLook;
    TakeoverLook m_restingLook = TakeoverLook::Labelled; // what the bar returns to when left alone
};
