#pragma once

#include "agent/ui_scale.h"

#include <QCoreApplication>
#include <QRectF>

class BlurredBackdrop;
class QPainter;

enum class TaskTipMode { Collapsed, Expanded, ConfirmEnd, Paused };
enum class TaskTipControl { None, TopHandle, Expand, ManualTakeover, EndTask, PromptEnd, PromptContinue };

/// The task tip at one moment: where its parts lie, and how they are painted.
class TaskTipView {
    Q_DECLARE_TR_FUNCTIONS(TaskTipView)

public:
    struct State {
        TaskTipMode mode = TaskTipMode::Collapsed;
        TaskTipControl pressed = TaskTipControl::None;
        bool hasDescription = false;
        UiScale scale;

        bool isExpanded() const { return mode == TaskTipMode::Expanded || mode == TaskTipMode::ConfirmEnd; }
        bool isPrompt() const { return mode == TaskTipMode::ConfirmEnd || mode == TaskTipMode::Paused; }
    };

    TaskTipView(const State& state, QSize size);

    QSize preferredSize() const;
    QRect descriptionRect() const;
    QRectF controlRect(TaskTipControl control) const;
    TaskTipControl controlAt(QPointF point) const;
    void paint(QPainter& painter, const BlurredBackdrop& backdrop, const QString& text) const;

private:
    static QString caption(TaskTipControl control);
    QRectF panelRect() const;
    QRectF actionButtonRect(TaskTipControl control) const;
    QRectF promptCardRect() const;

    void paintCard(QPainter& painter, const BlurredBackdrop& backdrop) const;
    void paintExpandButton(QPainter& painter) const;
    void paintText(QPainter& painter, const QString& text) const;
    void paintActionButton(QPainter& painter, TaskTipControl control, const QString& iconPath) const;
    void paintPromptShadow(QPainter& painter) const;
    void paintPrompt(QPainter& painter) const;

    const State m_state;
    const UiScale m_scale;
    const QSizeF m_size;
};
