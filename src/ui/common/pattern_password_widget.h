#pragma once

#include "core/safe_bytes.h"

#include <QTimer>
#include <QWidget>

/// A grid of three by three dots over which the user drags a pattern of at least four.
class PatternPasswordWidget : public QWidget {
    Q_OBJECT

public:
    explicit PatternPasswordWidget(QWidget* parent = nullptr);

    /// Wipes the pattern. A finished pattern stays on show until its owner calls this.
    void reset();

signals:
    /// One ASCII digit a dot in the order drawn, from '1' at the top left to '9' at the bottom right.
    void inputPasswordOverSignal(const safe_bytes& password);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class State { Idle, Drawing, Finished };

    static constexpr int kNoDot = -1;

    // Dots are numbered row by row.
    int gridSide() const;
    int dotRadius() const;
    QPoint dotCentre(int dot) const;
    int dotAt(QPoint position) const;
    bool isSelected(int dot) const;

    void hover(int dot);
    void drawTo(int dot);
    void select(int dot);
    void finish();

    void startPulse(int from);
    void animate();
    void paintDot(QPainter& painter, int dot) const;
    void paintPath(QPainter& painter) const;

    State m_state = State::Idle;
    safe_bytes m_pattern;
    QPoint m_pointer;
    int m_dotUnderPointer = kNoDot;
    int m_currentDot = kNoDot; ///< Last hovered or added; it pulses, and a press starts from it.
    int m_pulse = 0;           ///< Pixels added to the current dot's radius.
    QTimer m_pulseTimer;
};
