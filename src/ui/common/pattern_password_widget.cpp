/*
 * Turns a drag over a grid of dots into a string of digits. A press moves the state from Idle to
 * Drawing, moves append dots, and a release ends the drawing: a pattern that is long enough is
 * emitted and stays in Finished, a shorter one is wiped back to Idle. In Finished the mouse
 * changes nothing until reset is called. One timer drives the pulse of the current dot, and dot
 * positions and hit areas are worked out from the widget's size at each use.
 */
#include "ui/common/pattern_password_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr int kDotsPerRow = 3;
constexpr int kDotCount = kDotsPerRow * kDotsPerRow;
constexpr size_t kMinDots = 4;
constexpr uint8_t kFirstDigit = '1';

constexpr double kPitchInRadii = 4.6;
constexpr double kMarginInRadii = 2;
constexpr int kPathWidth = 12;
constexpr QColor kActiveColor(0x06, 0x7A, 0xFF, 0xA0);
constexpr QColor kIdleColor(0x88, 0x88, 0x88, 0xD0);

constexpr auto kPulseInterval = 20ms;
constexpr int kPulseStep = 2;

/// True for the two ends of a row, a column or a diagonal.
bool haveDotBetween(int a, int b)
{
    // An even sum means that the middle is a whole row or column: dots 0 and 8 give 2 and 2, so
    // dot 4 lies between; dots 0 and 5 give a row sum of 1, so none does. Equal dots also pass, so
    // the caller rules them out first.
    return (a / kDotsPerRow + b / kDotsPerRow) % 2 == 0 && (a % kDotsPerRow + b % kDotsPerRow) % 2 == 0;
}

} // namespace

PatternPasswordWidget::PatternPasswordWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(300, 300);
    m_pulseTimer.setInterval(kPulseInterval);
    connect(&m_pulseTimer, &QTimer::timeout, this, &PatternPasswordWidget::animate);
}

void PatternPasswordWidget::reset()
{
    m_state = State::Idle;
    m_pattern.clear();
    m_pointer = {};
    m_dotUnderPointer = kNoDot;
    m_pulse = 0;
    m_pulseTimer.stop();
    update();
}

int PatternPasswordWidget::gridSide() const
{
    return std::min(width(), height()) - 8;
}

int PatternPasswordWidget::dotRadius() const
{
    return qRound(gridSide() / ((kDotsPerRow - 1) * kPitchInRadii + 2 * kMarginInRadii));
}

QPoint PatternPasswordWidget::dotCentre(int dot) const
{
    const auto offset
        = [this](int index) { return qRound((kPitchInRadii * index + kMarginInRadii) * dotRadius()); };
    return {(width() - gridSide()) / 2 + offset(dot % kDotsPerRow),
            (height() - gridSide()) / 2 + offset(dot / kDotsPerRow)};
}

int PatternPasswordWidget::dotAt(QPoint position) const
{
    const int radius = dotRadius();
    for (int dot = 0; dot < kDotCount; ++dot) {
        // The hit area is the square around the dot. Centres lie 4.6 radii apart, so no two
        // squares overlap.
        if (QRect(dotCentre(dot) - QPoint(radius, radius), QSize(radius, radius) * 2).contains(position))
            return dot;
    }
    return kNoDot;
}

bool PatternPasswordWidget::isSelected(int dot) const
{
    return std::ranges::find(m_pattern, kFirstDigit + dot) != m_pattern.end();
}

void PatternPasswordWidget::mouseMoveEvent(QMouseEvent* event)
{
    // While a pattern is drawn the events stay here: the window around would take them for a drag.
    event->setAccepted(m_state == State::Drawing);
    if (m_state == State::Finished)
        return;

    m_pointer = event->position().toPoint();
    const int dot = dotAt(m_pointer);
    if (m_state == State::Idle)
        hover(dot);
    else
        drawTo(dot);
    // Updated only after hover, which compares the new dot with the old value to notice entering
    // and leaving.
    m_dotUnderPointer = dot;
    setCursor(dot == kNoDot ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PatternPasswordWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_state == State::Idle) {
        m_pointer = event->position().toPoint();
        m_dotUnderPointer = dotAt(m_pointer);
        if (m_dotUnderPointer != kNoDot) // a touch comes without a move before it
            m_currentDot = m_dotUnderPointer;
        // A press beside the dots starts from the last current dot, and does nothing while there
        // is none.
        if (m_currentDot != kNoDot) {
            m_state = State::Drawing;
            select(m_currentDot);
        }
    }
    event->setAccepted(m_state == State::Drawing);
}

void PatternPasswordWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_state == State::Drawing)
        finish();
    else
        QWidget::mouseReleaseEvent(event);
}

void PatternPasswordWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event, so it has to begin a pattern like
    // a normal press.
    if (m_state == State::Drawing && m_dotUnderPointer == kNoDot)
        finish();
    else
        mousePressEvent(event);
}

void PatternPasswordWidget::hover(int dot)
{
    const bool overDot = dot != kNoDot;
    if (overDot)
        m_currentDot = dot;
    if (overDot != (m_dotUnderPointer != kNoDot))
        startPulse(overDot ? 0 : int(0.2 * dotRadius()));
}

void PatternPasswordWidget::drawTo(int dot)
{
    if (dot == kNoDot || isSelected(dot))
        return;
    const int last = m_pattern[m_pattern.size() - 1] - kFirstDigit;
    // A skipped middle dot joins the pattern first: from '1' straight to '9' appends '5' and then
    // '9', unless '5' is already in it.
    if (const int between = (last + dot) / 2; haveDotBetween(last, dot) && !isSelected(between))
        select(between);
    select(dot);
}

void PatternPasswordWidget::select(int dot)
{
    m_pattern.push_back(uint8_t(kFirstDigit + dot));
    m_currentDot = dot;
    startPulse(0);
}

void PatternPasswordWidget::finish()
{
    if (m_pattern.size() < kMinDots) {
        reset();
        return;
    }
    // Set before the signal, so that a receiver that calls reset leaves the widget in Idle.
    m_state = State::Finished;
    m_pulseTimer.stop();
    update();
    emit inputPasswordOverSignal(safe_bytes(m_pattern)); // a copy: the receiver may reset the grid
}

void PatternPasswordWidget::startPulse(int from)
{
    m_pulse = from;
    m_pulseTimer.start();
    update();
}

void PatternPasswordWidget::animate()
{
    const bool shrinking = m_state == State::Idle && m_dotUnderPointer == kNoDot;
    const double peak = (m_state == State::Drawing ? 0.1 : 0.2) * dotRadius();
    // With a radius of 23 the idle peak is 4.6: the pulse runs 0, 2, 4, 6, and the next tick stops
    // the timer, after which paintDot uses the resting size.
    if (shrinking ? m_pulse <= -0.1 * dotRadius() : m_pulse >= peak)
        m_pulseTimer.stop();
    m_pulse += shrinking ? -kPulseStep : kPulseStep;
    update();
}

void PatternPasswordWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    for (int dot = 0; dot < kDotCount; ++dot)
        paintDot(painter, dot);
    paintPath(painter);
}

void PatternPasswordWidget::paintDot(QPainter& painter, int dot) const
{
    const int radius = dotRadius();
    const bool selected = isSelected(dot);
    const bool pulsing = dot == m_currentDot && m_pulseTimer.isActive();
    const QColor color = selected ? kActiveColor : kIdleColor;

    // While drawing the ring grows; in Idle the core does instead.
    const int ring = pulsing && m_state == State::Drawing ? radius + m_pulse : radius;
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(dotCentre(dot), ring, ring);

    int core = int((selected || dot == m_dotUnderPointer ? 0.55 : 0.4) * radius);
    if (pulsing && m_state == State::Idle)
        core = int(0.4 * radius + m_pulse);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(dotCentre(dot), core, core);
}

void PatternPasswordWidget::paintPath(QPainter& painter) const
{
    const auto centreOf = [this](size_t position) { return dotCentre(m_pattern[position] - kFirstDigit); };
    painter.setPen(QPen(kActiveColor, kPathWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (size_t i = 1; i < m_pattern.size(); ++i)
        painter.drawLine(centreOf(i - 1), centreOf(i));
    if (m_state == State::Drawing)
        painter.drawLine(centreOf(m_pattern.size() - 1), m_pointer);
}
