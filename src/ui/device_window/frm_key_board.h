#pragma once

#include "core/tarnix_key.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <cstdint>

class QKeyEvent;

/// Turns the key events that reach its parent window into device keys, and recognises the exit
/// shortcut. Every key that it sends down is sent up again exactly once. GUI thread.
class FrmKeyBoard : public QObject {
    Q_OBJECT

public:
    static constexpr char kKeyDown = 1;
    static constexpr char kKeyUp = 2;
    enum NavigationKey { Back = 0, Home = 1, RecentTasks = 2 };

    explicit FrmKeyBoard(QObject* window);

    void setBindKeys(const QSet<TarnixKey>& keys);
    void releaseAllKeys();
    /// Forgets the held keys as far as the shortcut goes; the device still gets their release.
    void clearPressedKeys();
    /// Sends a whole stroke of a navigation key.
    void sendVirtualKey(int code);

signals:
    /// `time` points at 8 bytes, little-endian milliseconds since 1970, that live during the emission.
    void KeyBoardPress(int keyCode, char action, uint8_t* time);
    void PressedShortcutKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleKeyEvent(const QKeyEvent& event, bool released);
    int virtualKeyOf(const QKeyEvent& event, bool released);
    void press(int virtualKey);
    void release(int virtualKey);
    bool isShortcutPressed() const;
    void send(int keyCode, char action, qint64 timeMs);

    QSet<int> m_sentKeys;                    // device key codes
    QSet<int> m_pressedKeys;                 // virtual keys
    QSet<int> m_boundKeys;                   // virtual keys
    QHash<quint32, int> m_virtualKeyAtPress; // by scan code
};
