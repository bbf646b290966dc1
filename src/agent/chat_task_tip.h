#pragma once

#include "agent/blurred_backdrop.h"
#include "agent/task_tip_view.h"

#include <QLabel>

class QTextEdit;

/// The frosted card over the device's screen that says what the agent is doing, and lets the user take
/// over or end the task. It only draws and reports clicks; the device window places it.
class TarnVaneChatTaskTip : public QLabel {
    Q_OBJECT

public:
    explicit TarnVaneChatTaskTip(QWidget* parent = nullptr);

    void showAutomationRunning();
    void showExpanded();
    /// Changes the layout without showing the tip.
    void showPausedPrompt();
    /// A blank text hides the tip.
    void setTipText(const QString& text);
    /// Expands the tip, unless the user has collapsed it or is being asked.
    void setTaskDescription(const QString& text);
    /// Hides the tip and forgets the task.
    void resetTask();

    bool isExpanded() const { return m_state.isExpanded(); }
    bool isPromptMode() const { return m_state.isPrompt(); }
    /// How much lower the tip must sit to make up for the paused prompt's shadow.
    int pausedBottomOffset() const;
    QRectF controlRect(TaskTipControl control) const { return view().controlRect(control); }

    void setUiScale(double scale);
    void setMaximumTipWidth(int width);
    void setBackdropImage(const QImage& snapshot, bool animate) { m_backdrop.setSnapshot(snapshot, animate); }

signals:
    void sigTopHandleClicked();
    void sigExpandButtonClicked(bool checked);
    void sigTaskTipGeometryChanged();
    void sigManualTakeoverClicked();
    void sigEndTaskClicked();
    void sigContinueTaskFromConfirmClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TaskTipView view() const { return {m_state, size()}; }
    QSize modeSize() const;
    void setDisplayMode(TaskTipMode mode, bool animate);
    void layOutDescription();
    void showAutomationText();
    void onClicked(TaskTipControl control);

    TaskTipView::State m_state;
    BlurredBackdrop m_backdrop{this};
    QVariantAnimation m_heightAnimation;
    QTextEdit* m_descriptionView;
    int m_maximumTipWidth = QWIDGETSIZE_MAX;
    bool m_showsAutomationText = true;
    bool m_userCollapsed = false;
};
