/*
 * Shows a shuffled digit pad and collects a PIN from mouse or keyboard. Both ways end in
 * appendDigit, removeLastDigit and submit; changes to the PIN are reported through announcePin,
 * and one of sufficient length goes out with enterPinPasswordComplete. One timer animates the
 * flash of pressed keys and the fading in of new dots, and stops once both are done. Submitting a
 * complete PIN does not wipe it; that is left to clear or reset.
 */
#include "ui/common/pin_password_widget.h"

#include "ui/common/styling.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

using namespace std::chrono_literals;

namespace {

constexpr size_t kMinLength = 4;

// Keys are numbered row by row from 0; 9, 10 and 11 form the bottom row. The pad is two pitches
// and one key wide: 2 * 110 + 66 = 286.
constexpr int kColumns = 3;
constexpr int kDeleteKey = 9;
constexpr int kEnterKey = 11;
constexpr int kKeySide = 66;
constexpr QSize kKeyPitch(110, 88);
constexpr int kPadWidth = 286;

constexpr int kDotTop = 22;
constexpr int kDotSide = 12;
constexpr int kDotGap = 6;

constexpr auto kFrameInterval = 16ms;
constexpr double kPressDecayPerFrame = 0.18;
constexpr double kFadeInPerFrame = 0.25;

void paintCentred(QPainter& painter, const QIcon& icon, QSize size, const QRectF& area)
{
    QRectF target({}, size);
    target.moveCenter(area.center());
    icon.paint(&painter, QRect(target.topLeft().toPoint(), size));
}

} // namespace

PinPasswordWidget::PinPasswordWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(310, 420);
    m_animationTimer.setInterval(kFrameInterval);
    connect(&m_animationTimer, &QTimer::timeout, this, &PinPasswordWidget::animate);
    shuffleDigits();
}

void PinPasswordWidget::reset()
{
    clear();
    shuffleDigits();
}

void PinPasswordWidget::clear()
{
    // An already empty PIN is not announced, so a receiver may call clear from pinChanged without
    // a loop.
    if (m_pin.empty())
        return;
    m_pin.clear();
    announcePin();
}

void PinPasswordWidget::shuffleDigits()
{
    std::iota(m_digitOrder.begin(), m_digitOrder.end(), 0);
    std::shuffle(m_digitOrder.begin(), m_digitOrder.end(), *QRandomGenerator64::global());
    update();
}

QRectF PinPasswordWidget::keyRect(int key) const
{
    const int left = (width() - kPadWidth) / 2;
    // At the minimum size of 310 by 420 the pad starts at x = 12, y = 74, so key 5 lies at x =
    // 232, y = 162. In taller widgets the start moves down to y = 172 at most.
    const int top = std::clamp(height() - 380, 40, 138) + 34;
    return QRect(left + kKeyPitch.width() * (key % kColumns), top + kKeyPitch.height() * (key / kColumns),
                 kKeySide, kKeySide);
}

int PinPasswordWidget::digitOn(int key) const
{
    // The tenth digit stands between the delete and the enter key.
    return key < kDeleteKey ? m_digitOrder[key] : m_digitOrder.back();
}

void PinPasswordWidget::pressKey(int key)
{
    m_pressLevels[key] = 1;
    startAnimation();
    if (key == kDeleteKey)
        removeLastDigit();
    else if (key == kEnterKey)
        submit();
    else
        appendDigit(digitOn(key));
}

void PinPasswordWidget::appendDigit(int digit)
{
    if (m_pin.size() >= kMaxLength)
        return;
    // The slot may hold the fade of a digit deleted before, so it starts again from 0.
    m_dotFades[m_pin.size()] = 0;
    m_pin.push_back(uint8_t('0' + digit));
    startAnimation();
    emit digitClicked('0' + digit);
    announcePin();
}

void PinPasswordWidget::removeLastDigit()
{
    if (!m_pin.empty()) {
        m_pin.resize(m_pin.size() - 1);
        announcePin();
    }
    emit deleteClicked();
}

void PinPasswordWidget::submit()
{
    // Too short a PIN is wiped and the digits are shuffled again; no completion is signalled.
    if (m_pin.size() < kMinLength)
        reset();
    else
        emit enterPinPasswordComplete(safe_bytes(m_pin)); // a copy: the receiver may clear the pad
}

void PinPasswordWidget::announcePin()
{
    update();
    emit pinChanged(safe_bytes(m_pin));
}

void PinPasswordWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // A typed digit counts as itself, wherever the shuffle put it on the pad, and no key flashes.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        appendDigit(key - Qt::Key_0);
    else if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        removeLastDigit();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        submit();
    else
        QWidget::keyPressEvent(event);
}

void PinPasswordWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        for (int key = 0; key < kKeyCount; ++key) {
            if (keyRect(key).contains(event->position())) {
                pressKey(key);
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void PinPasswordWidget::startAnimation()
{
    // Starting a running QTimer restarts its interval, so quick presses would hold back the next
    // frame.
    if (!m_animationTimer.isActive())
        m_animationTimer.start();
    update();
}

void PinPasswordWidget::animate()
{
    bool moving = false;
    for (double& level : m_pressLevels) {
        level = std::max(0.0, level - kPressDecayPerFrame);
        moving |= level > 0;
    }
    // Only the dots of entered digits fade in, from 0 to 1 in four frames; a key's flash takes
    // six, as 1 / 0.18 is about 5.6.
    for (double& fade : std::span(m_dotFades).first(m_pin.size())) {
        fade = std::min(1.0, fade + kFadeInPerFrame);
        moving |= fade < 1;
    }
    if (!moving)
        m_animationTimer.stop();
    update();
}

void PinPasswordWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    paintEntryDots(painter);
    painter.setFont(uiFont(28));
    for (int key = 0; key < kKeyCount; ++key)
        paintKey(painter, key);
}

void PinPasswordWidget::paintEntryDots(QPainter& painter) const
{
    const int count = int(m_pin.size());
    // The last dot has no gap after it: four dots take 4 * 18 - 6 = 66 pixels, so they start at x
    // = 122 in a width of 310.
    const qreal left = (width() - (count * (kDotSide + kDotGap) - kDotGap)) / 2.0;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        painter.setBrush(QColor(0x2B, 0x2B, 0x2B, qRound(255 * m_dotFades[i])));
        painter.drawEllipse(QRectF(left + i * (kDotSide + kDotGap), kDotTop, kDotSide, kDotSide));
    }
}

void PinPasswordWidget::paintKey(QPainter& painter, int key) const
{
    const QRectF area = keyRect(key);
    const int grey = qRound(std::lerp(0xF2, 0xDC, m_pressLevels[key]));
    painter.setBrush(QColor(grey, grey, grey));
    painter.setPen(QColor(0xDD, 0xDD, 0xDD));
    painter.drawEllipse(area);

    painter.setPen(QColor(0x22, 0x22, 0x22));
    if (key == kDeleteKey)
        paintCentred(painter, m_backspaceIcon, {29, 20}, area);
    else if (key == kEnterKey)
        paintCentred(painter, m_enterIcon, {24, 24}, area);
    else
        painter.drawText(area, Qt::AlignCenter, QString::number(digitOn(key)));
}
