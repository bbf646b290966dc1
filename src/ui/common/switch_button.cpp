#include "ui/common/switch_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto kSlideInterval = 30ms;
constexpr int kStepsPerWidth = 10;
constexpr qreal kDisabledOpacity = 0.4;

} // namespace

SwitchButton::SwitchButton(QWidget* parent)
    : QWidget(parent)
{
    m_slideTimer.setInterval(kSlideInterval);
    connect(&m_slideTimer, &QTimer::timeout, this, &SwitchButton::UpdateValue);
}

void SwitchButton::setStateWithSize(bool checked, int width, int height)
{
    m_step = std::max(1, width / kStepsPerWidth);
    m_restX = checked ? width - height : 0;
    // A switch that is not on the screen yet would show up halfway, so it starts where it rests.
    if (m_animated && isVisible())
        m_slideTimer.start();
    else
        change(m_knobX, m_restX);

    // Last, because a receiver may turn the switch back or destroy it.
    setChecked(checked);
}

void SwitchButton::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    change(m_checked, checked);
    emit statusChanged(checked);
}

void SwitchButton::UpdateValue()
{
    change(m_knobX, std::clamp(m_restX, m_knobX - m_step, m_knobX + m_step));
    if (m_knobX == m_restX)
        m_slideTimer.stop();
}

void SwitchButton::mousePressEvent(QMouseEvent*)
{
    setStateWithSize(!m_checked, width(), height());
}

void SwitchButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_checked ? m_on : m_off;
    const int diameter = std::min(width(), height());
    const int knobDiameter = diameter - 2 * m_space;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.track);
    painter.drawRoundedRect(rect(), diameter / 2.0, diameter / 2.0);

    if (m_showText) {
        const int knobRoom = knobDiameter - 5;
        painter.setPen(m_textColor);
        painter.drawText(QRect(m_checked ? 0 : knobRoom, 0, width() - knobRoom, height()), Qt::AlignCenter,
                         look.text);
        painter.setPen(Qt::NoPen);
    }

    painter.setBrush(look.knob);
    painter.drawEllipse(m_space + m_knobX, m_space, knobDiameter, knobDiameter);
}

void ConfirmSwitchButton::mousePressEvent(QMouseEvent* event)
{
    if (getChecked()) {
        SwitchButton::mousePressEvent(event);
        return;
    }

    // The receiver runs a dialog, and the stick can be pulled while it is open.
    const QPointer self(this);
    bool confirmed = false;
    emit waitConfirmSignals(confirmed);
    if (self && confirmed)
        setStateWithSize(true, width(), height());
}
