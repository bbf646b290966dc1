#pragma once

#include <QStackedWidget>
#include <QTimer>

#include <optional>

/// A ring of pages that slide into view: on a timer, on a swipe, or when asked.
class Carousel : public QStackedWidget {
    Q_OBJECT

public:
    explicit Carousel(QWidget* parent = nullptr);

    /// Every turn, also a manual one, starts the interval anew.
    void startTurning();
    void stopTurning();
    bool isSliding() const { return m_sliding; }
    /// Slides to the next page for +1, to the previous for -1. Ignored during a slide.
    void turn(int step);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void finishTurn(int index);

    QTimer m_turnTimer;
    std::optional<QPoint> m_swipeStart;
    bool m_sliding = false;
};
