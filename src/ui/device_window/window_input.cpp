/*
 * Turns mouse, wheel and keyboard input on a device window into touch and key signals, or into
 * drags of the window itself. The event filter sits on both the window and the stacked widget, and
 * brings points to window coordinates before it hands them on. A press is offered to the frame
 * first and otherwise becomes a touch, while wheel notches are joined into one swipe. `m_touch`
 * and `m_wheelSwipe` hold the last point of a gesture that is still down, so that it can be lifted
 * there; `m_blocked` stops all sending.
 */
#include "ui/device_window/window_input.h"

#include "media/video_render_player_widget.h"
#include "ui/device_window/frm_key_board.h"
#include "ui/device_window/os_form_ui.h"
#include "ui/device_window/window_frame.h"
#include "ui/device_window/window_geometry.h"

#include <QMouseEvent>
#include <QStackedWidget>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto kWheelSwipeGap = 80ms; // a longer pause between notches ends the swipe
constexpr int kMaxWheelStep = 80;     // pixels

// Not by way of the global position: Qt can miss where the window manager has put a frameless window.
QPoint pointInWindow(const QWidget& receiver, const QSinglePointEvent& event)
{
    return receiver.mapTo(receiver.window(), event.position().toPoint());
}

} // namespace

WindowInput::WindowInput(OsFormUi& ui, const WindowGeometry& geometry, WindowFrame& frame)
    : m_ui(ui)
    , m_geometry(geometry)
    , m_frame(frame)
    , m_keyboard(new FrmKeyBoard(ui.window))
{
    connect(m_keyboard, &FrmKeyBoard::KeyBoardPress, this, &WindowInput::sendKeyEvent);

    m_wheelTimer.setSingleShot(true);
    m_wheelTimer.setInterval(kWheelSwipeGap);
    connect(&m_wheelTimer, &QTimer::timeout, this, &WindowInput::onWheelIsOver);

    // The player's native windows must not take the pointer either: a resize hides them, and a hidden
    // window loses the rest of the drag.
    ui.player->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui.player->setWindowFlag(Qt::WindowTransparentForInput);
    ui.stackedWidget->setMouseTracking(true);
    for (QWidget* widget : {ui.window, static_cast<QWidget*>(ui.stackedWidget)}) {
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(this);
    }
}

void WindowInput::setBlocked(bool blocked)
{
    if (blocked == m_blocked)
        return;
    // At the end of a block this sends nothing, and forgets the keys whose press was dropped.
    m_keyboard->releaseAllKeys();
    endTouch();
    onWheelIsOver();
    // Changed last: when a block begins, the lifts above still have to pass the check in
    // `sendMouseEvent`, or the receiver would be left with a touch that never ends.
    m_blocked = blocked;
}

// The flags tell the phase: `down` alone is a press, `move` alone a movement, and neither a lift.
void WindowInput::sendMouseEvent(QPointF playerPoint, bool down, bool move)
{
    if (m_blocked)
        return;
    const auto [x, y] = m_ui.player->mapToVideoPosition(playerPoint);
    emit touched({x, y, down, move});
    emit userActivity();
}

bool WindowInput::sendKeyEvent(int sendKey, char sendKeyState, uint8_t* pressedTime)
{
    if (m_blocked)
        return false;
    emit keyed(sendKey, sendKeyState, pressedTime);
    emit userActivity();
    return true;
}

bool WindowInput::eventFilter(QObject* watched, QEvent* event)
{
    // The casts below rely on this check.
    if (!event->isSinglePointEvent())
        return false;
    const QPoint point
        = pointInWindow(*static_cast<QWidget*>(watched), *static_cast<QSinglePointEvent*>(event));
    const bool overScreen = watched == m_ui.stackedWidget;
    bool consumed = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // comes in place of the second press
        consumed = onPress(*static_cast<QMouseEvent*>(event), point, overScreen);
        break;
    case QEvent::MouseMove:
        consumed = onMove(*static_cast<QMouseEvent*>(event), point);
        break;
    case QEvent::MouseButtonRelease:
        consumed = onRelease(point);
        break;
    case QEvent::Wheel:
        // Over the screen the wheel is used up even when `onWheel` ignores it.
        consumed = overScreen;
        if (overScreen)
            onWheel(*static_cast<QWheelEvent*>(event), point);
        break;
    case QEvent::HoverMove:
        m_frame.updateCursor(point);
        break;
    default:
        break;
    }
    if (consumed)
        event->accept();
    // An event that is not consumed goes on to its widget, and a mouse event ignored there passes
    // to the parent, so the window's filter may see it a second time.
    return consumed;
}

bool WindowInput::onPress(const QMouseEvent& event, QPoint point, bool overScreen)
{
    if (event.button() != Qt::LeftButton)
        return false;
    // In full screen there is nothing to drag, so a press outside the stacked widget goes on to
    // become a touch as well.
    if (!overScreen && !m_geometry.isFullScreen())
        return m_frame.beginDrag(point, event.globalPosition().toPoint());
    if (m_blocked || m_frame.beginDrag(point, event.globalPosition().toPoint()))
        return true;

    // Whatever gesture is still open is lifted before the new press, so that two never overlap.
    onWheelIsOver();
    endTouch();
    m_touch = playerPointAt(point);
    sendMouseEvent(*m_touch, true, false);
    return true;
}

bool WindowInput::onMove(const QMouseEvent& event, QPoint point)
{
    const bool held = event.buttons().testFlag(Qt::LeftButton);
    if (held && m_frame.isDragging()) {
        m_frame.continueDrag(event.globalPosition().toPoint());
        return true;
    }
    // The point is clamped to the player, so a touch dragged off the picture slides along its edge
    // instead of ending.
    if (held && m_touch) {
        m_touch = playerPointAt(point);
        sendMouseEvent(*m_touch, false, true);
        return true;
    }
    m_frame.updateCursor(point);
    return false;
}

bool WindowInput::onRelease(QPoint point)
{
    // Read before the calls below clear both states.
    const bool wasActive = m_touch || m_frame.isDragging();
    // Lifts the touch where the button was released, not at the last movement.
    if (m_touch)
        m_touch = playerPointAt(point);
    endTouch();
    m_frame.endDrag();
    return wasActive;
}

void WindowInput::onWheel(const QWheelEvent& event, QPoint point)
{
    if (m_blocked || m_touch || m_frame.isDragging() || m_frame.isOnResizeBorder(point))
        return;
    // The first notch puts the touch down at the pointer, and each notch then moves it by at most
    // 80 pixels per axis. Three notches of 120 from y = 300 give moves to 380, 460 and 540.
    if (!m_wheelSwipe) {
        m_wheelSwipe = playerPointAt(point);
        sendMouseEvent(*m_wheelSwipe, true, false);
    }
    *m_wheelSwipe += QPointF(std::clamp(event.angleDelta().x(), -kMaxWheelStep, kMaxWheelStep),
                             std::clamp(event.angleDelta().y(), -kMaxWheelStep, kMaxWheelStep));
    sendMouseEvent(*m_wheelSwipe, false, true);
    // Starting a running timer restarts it, so the swipe is lifted 80 ms after its last notch.
    m_wheelTimer.start();
}

void WindowInput::endTouch()
{
    // Emptied before sending, so a repeated call sends no second lift.
    if (const auto point = std::exchange(m_touch, std::nullopt))
        sendMouseEvent(*point, false, false);
}

void WindowInput::onWheelIsOver()
{
    m_wheelTimer.stop();
    if (const auto point = std::exchange(m_wheelSwipe, std::nullopt))
        sendMouseEvent(*point, false, false);
}

QPointF WindowInput::playerPointAt(QPoint windowPoint) const
{
    QPoint point = m_ui.player->mapFrom(m_ui.window, windowPoint);
    // In full screen a point above the player is shifted down by the menu bar's height: with a bar
    // of 30, y = -10 becomes 20.
    if (m_geometry.isFullScreen() && point.y() < 0)
        point.ry() += m_geometry.sizeModel().menuBarHeight;
    // The last valid pixel is one less than the size, 359 for a width of 360. The inner `max`
    // keeps the upper bound from dropping below 0 for an empty player, which `std::clamp` does not
    // allow.
    return QPoint(std::clamp(point.x(), 0, std::max(0, m_ui.player->width() - 1)),
                  std::clamp(point.y(), 0, std::max(0, m_ui.player->height() - 1)));
}
