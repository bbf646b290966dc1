#include "ui/device_window/frm_key_board.h"

#include "platform/desktop/virtual_keys.h"
#include "ui/device_window/android_keys.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

constexpr qint64 kVirtualStrokeMs = 50;
constexpr int kShift = 16;
constexpr int kAlt = 18;

/// A stored shortcut may name Shift, Control and Alt as -1, -2 and -3.
int withoutAlias(int key)
{
    return key >= -3 && key <= -1 ? kShift - 1 - key : key;
}

bool isOrdinaryKey(int virtualKey)
{
    return virtualKey < kShift || virtualKey > kAlt;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

FrmKeyBoard::FrmKeyBoard(QObject* window)
    : QObject(window)
{
    window->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &FrmKeyBoard::releaseAllKeys);
}

void FrmKeyBoard::setBindKeys(const QSet<TarnixKey>& keys)
{
    m_boundKeys.clear();
    for (const TarnixKey key : keys)
        m_boundKeys.insert(withoutAlias(key));
}

void FrmKeyBoard::releaseAllKeys()
{
    for (const int keyCode : std::exchange(m_sentKeys, {}))
        send(keyCode, kKeyUp, nowMs());
    clearPressedKeys();
}

void FrmKeyBoard::clearPressedKeys()
{
    m_pressedKeys.clear();
}

void FrmKeyBoard::sendVirtualKey(int code)
{
    const qint64 time = nowMs();
    send(code, kKeyDown, time);
    send(code, kKeyUp, time + kVirtualStrokeMs);
}

bool FrmKeyBoard::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        handleKeyEvent(*static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyRelease);
    return false;
}

void FrmKeyBoard::handleKeyEvent(const QKeyEvent& event, bool released)
{
    if (event.isAutoRepeat())
        return;
    const int virtualKey = virtualKeyOf(event, released);
    if (released)
        release(virtualKey);
    else
        press(virtualKey);
}

// Shift or Num Lock can turn a held keypad digit into a cursor key. Its release must match its press.
int FrmKeyBoard::virtualKeyOf(const QKeyEvent& event, bool released)
{
    const int virtualKey = platform::virtualKeyCode(event);
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode == 0)
        return virtualKey;
    if (!released)
        m_virtualKeyAtPress.insert(scanCode, virtualKey);
    return m_virtualKeyAtPress.value(scanCode, virtualKey);
}

void FrmKeyBoard::press(int virtualKey)
{
    m_pressedKeys.insert(virtualKey);
    const int keyCode = vkToAndroidKeyCode(virtualKey);
    if (!isForwardableKeyCode(keyCode) || m_sentKeys.contains(keyCode))
        return;
    m_sentKeys.insert(keyCode);
    send(keyCode, kKeyDown, nowMs());
    if (isShortcutPressed()) {
        releaseAllKeys();
        emit PressedShortcutKey();
    }
}

void FrmKeyBoard::release(int virtualKey)
{
    m_pressedKeys.remove(virtualKey);
    const int keyCode = vkToAndroidKeyCode(virtualKey);
    if (m_sentKeys.remove(keyCode))
        send(keyCode, kKeyUp, nowMs());
}

bool FrmKeyBoard::isShortcutPressed() const
{
    return m_pressedKeys == m_boundKeys && std::ranges::count_if(m_boundKeys, isOrdinaryKey) == 1;
}

void FrmKeyBoard::send(int keyCode, char action, qint64 timeMs)
{
    std::array<uint8_t, sizeof(qint64)> time{};
    qToLittleEndian(timeMs, time.data());
    emit KeyBoardPress(keyCode, action, time.data());
}
