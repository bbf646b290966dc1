#include "ui/device_window/carousel.h"

#include "ui/device_window/window_frame.h"

#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

using namespace std::chrono_literals;

namespace {

constexpr auto kTurnInterval = 6s;
constexpr int kSlideMs = 280;
constexpr int kMinSwipeDistance = 60;

QPropertyAnimation* slide(QWidget* page, QPoint from, QPoint to)
{
    auto* animation = new QPropertyAnimation(page, "pos");
    animation->setDuration(kSlideMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

Carousel::Carousel(QWidget* parent)
    : QStackedWidget(parent)
{
    m_turnTimer.setInterval(kTurnInterval);
    connect(&m_turnTimer, &QTimer::timeout, this, [this] { turn(1); });
}

void Carousel::startTurning()
{
    m_turnTimer.start();
}

void Carousel::stopTurning()
{
    m_turnTimer.stop();
}

void Carousel::turn(int step)
{
    if (m_sliding || count() < 2)
        return;
    m_sliding = true;
    const int index = (currentIndex() + step + count()) % count();
    const QPoint offset(step * width(), 0);
    QWidget* incoming = widget(index);
    incoming->setGeometry(rect().translated(offset));
    incoming->show();
    incoming->raise();

    auto* group = new QParallelAnimationGroup(this);
    group->addAnimation(slide(currentWidget(), {}, -offset));
    group->addAnimation(slide(incoming, offset, {}));
    connect(group, &QAbstractAnimation::finished, this, [this, index] { finishTurn(index); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Presses travel on to the window, which may be resized from its edge.
void Carousel::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = mapTo(window(), event->position().toPoint());
    if (event->button() == Qt::LeftButton && !m_sliding && !WindowFrame::edgesAt(*window(), point))
        m_swipeStart = point;
    event->ignore();
}

void Carousel::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
    const QPoint point = mapTo(window(), event->position().toPoint());
    const auto start = std::exchange(m_swipeStart, std::nullopt);
    if (!start || WindowFrame::edgesAt(*window(), point))
        return;
    const QPoint way = point - *start;
    if (std::abs(way.x()) >= kMinSwipeDistance && std::abs(way.y()) < std::abs(way.x()))
        turn(way.x() < 0 ? 1 : -1);
}

void Carousel::finishTurn(int index)
{
    setCurrentIndex(index);
    currentWidget()->setGeometry(rect());
    m_sliding = false;
    if (m_turnTimer.isActive())
        m_turnTimer.start();
}
