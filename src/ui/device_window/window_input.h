#pragma once

#include "device/link/usb_command.h"

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <optional>

class FrmKeyBoard;
class OsFormUi;
class QMouseEvent;
class QWheelEvent;
class WindowFrame;
class WindowGeometry;

/// Turns pointer, wheel and keyboard into touches and keys for the device, and hands the presses that
/// move or resize the window to its frame.
class WindowInput : public QObject {
    Q_OBJECT

public:
    WindowInput(OsFormUi& ui, const WindowGeometry& geometry, WindowFrame& frame);

    FrmKeyBoard& keyboard() const { return *m_keyboard; }

    bool isBlocked() const { return m_blocked; }
    /// Blocked input is dropped. Whatever the user holds when the block begins is released first.
    void setBlocked(bool blocked);

    void sendMouseEvent(QPointF playerPoint, bool down, bool move);
    /// False when the key was dropped.
    bool sendKeyEvent(int sendKey, char sendKeyState, uint8_t* pressedTime);

signals:
    void touched(UsbCommand::MousePoint point);
    void keyed(int sendKey, char sendKeyState, uint8_t* pressedTime);
    /// A touch or a key was sent.
    void userActivity();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `point` is relative to the window. A true result consumes the event.
    bool onPress(const QMouseEvent& event, QPoint point, bool overScreen);
    bool onMove(const QMouseEvent& event, QPoint point);
    bool onRelease(QPoint point);
    void onWheel(const QWheelEvent& event, QPoint point);

    void endTouch();
    void onWheelIsOver();
    QPointF playerPointAt(QPoint windowPoint) const;

    OsFormUi& m_ui;
    const WindowGeometry& m_geometry;
    WindowFrame& m_frame;
    FrmKeyBoard* m_keyboard;
    QTimer m_wheelTimer;
    // Where the device is being touched, in the player's coordinates. At most one is set.
    std::optional<QPointF> m_touch;
    std::optional<QPointF> m_wheelSwipe;
    bool m_blocked = false;
};
