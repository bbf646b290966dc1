#pragma once

#include "agent/ui_scale.h"

#include <QLabel>
#include <QPropertyAnimation>

/// The pill over the device's screen through which the user takes a task over and gives it back. It is
/// either a bar, which says who is in control, or a prompt with two buttons.
///
/// The operations lay it out at `target`, or in place when that is not valid. None of them shows it.
class TarnVaneTaskTakeoverTip : public QLabel {
    Q_OBJECT

public:
    enum class Part { None, Bar, LeftButton, RightButton };

    explicit TarnVaneTaskTakeoverTip(QWidget* parent = nullptr);

    void showResumePrompt(const QRect& target, bool animate);
    void showTaskRunningBar(const QRect& target, bool animate);
    void showUserTakeoverBar(const QRect& target, bool animate);
    /// Collapses a takeover to a thin bar, or returns to the question whether to take over.
    /// Ignored while the bar says that the task runs.
    void setCollapsedState(bool collapse, const QRect& target, bool animate);
    /// Switching it off also returns to the question whether to take over.
    void setTakeoverActive(bool on);
    void setTextVisible(bool visible);
    void setUiScale(double scale);
    void setMaximumTipWidth(int width);

    QSize preferredSize(bool bar) const;
    QRectF partRect(Part part) const;
    bool isBarShown() const { return m_barShown; }
    bool isTextVisible() const { return m_textVisible; }
    bool isTakeoverActive() const { return m_stage == Stage::TakenOver; }

signals:
    void sigPreferredSizeChanged();
    void sigTakeoverBarClicked(bool textVisible);
    void sigTaskRunningBarClicked();
    void sigTakeoverClicked();
    void sigRestoreClicked();
    void sigContinueTaskClicked();
    void sigTerminateTaskClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Stage { Asking, TaskRunning, TakenOver };

    void enter(Stage stage, bool bar, const QRect& target, bool animate);
    void applyLayout(bool bar, const QRect& target, bool animate);
    void applyFixedSize();
    bool isAnimating() const;
    Part partAt(QPointF point) const;
    void onClicked(Part part);
    void paintPrompt(QPainter& painter) const;

    double buttonWidth(Part button) const;
    QFont barFont() const;
    QFont questionFont() const;
    QFont buttonFont() const;

    QPropertyAnimation m_animation;
    UiScale m_scale;
    Stage m_stage = Stage::Asking;
    Part m_pressed = Part::None;
    bool m_barShown = false;
    bool m_textVisible = true;
    int m_maximumTipWidth = QWIDGETSIZE_MAX;
};
