#include "ui/shell/pressed_key_line_edit.h"

#include "core/app_settings.h"
#include "core/language_manager.h"
#include "platform/desktop/virtual_keys.h"
#include "ui/common/shortcut_text.h"
#include "ui/device_window/android_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

/// A device window reacts only to keys that it can send, so any other would trap the user in full screen.
bool canTriggerShortcut(TarnixKey key)
{
    return isForwardableKeyCode(vkToAndroidKeyCode(key));
}

} // namespace

PressedKeyLineEdit::PressedKeyLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_keySet(readExitBindKeys())
{
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCursor(Qt::ArrowCursor);
    setTextMargins(12, 0, 0, 0);

    if (m_keySet.isEmpty())
        m_keySet = {kDefaultExitKey};
    restore();
    if (AppSettings::value(settingsKey::kExitText) != text()) // no start should wait for the disk in vain
        AppSettings::setValue(settingsKey::kExitText, text());

    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &PressedKeyLineEdit::retranslateUI);
    retranslateUI();
}

void PressedKeyLineEdit::retranslateUI()
{
    setPlaceholderText(tr("点击设置快捷键"));
}

void PressedKeyLineEdit::setKeySet(const QSet<TarnixKey>& keySet)
{
    if (keySet != m_keySet || shortcutText(keySet) != text())
        store(keySet);
}

void PressedKeyLineEdit::store(const QSet<TarnixKey>& keySet)
{
    m_showingModifiers = false;
    m_keySet = keySet;
    setText(shortcutText(keySet));
    // Written first, so that a receiver that stores another set in answer has the last word.
    writeExitBindKeys(keySet);
    emit keySetChanged(keySet);
}

void PressedKeyLineEdit::showHeldModifiers()
{
    m_showingModifiers = true;
    QSet<TarnixKey> modifiers = m_pressedKeys;
    modifiers.removeIf(std::not_fn(isModifier));
    setText(shortcutText(modifiers) + " +");
}

void PressedKeyLineEdit::restore()
{
    m_showingModifiers = false;
    m_capturing = false;
    m_pressedKeys.clear();
    setText(shortcutText(m_keySet));
}

void PressedKeyLineEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    m_capturing = true;
    const TarnixKey key = platform::virtualKeyCode(*event);
    if (event->isAutoRepeat() || !canTriggerShortcut(key))
        return;
    if (isModifier(key)) {
        m_pressedKeys.insert(key);
        showHeldModifiers();
    } else if (std::ranges::all_of(m_pressedKeys, isModifier)) {
        m_pressedKeys.insert(key);
        store(QSet(m_pressedKeys));
    }
}

void PressedKeyLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat())
        return;
    const TarnixKey key = platform::virtualKeyCode(*event);
    m_pressedKeys.remove(key);
    if (m_showingModifiers && isModifier(key)) {
        if (std::ranges::any_of(m_pressedKeys, isModifier))
            showHeldModifiers();
        else
            setKeySet({});
    }
    if (m_pressedKeys.isEmpty())
        clearFocus();
}

void PressedKeyLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (hasFocus() && m_capturing) {
        clearFocus();
        event->accept();
        return;
    }
    m_capturing = true;
    QLineEdit::mousePressEvent(event);
}

void PressedKeyLineEdit::focusInEvent(QFocusEvent* event)
{
    // Most widgets take no focus, so a click on one of them has to be watched for.
    qApp->installEventFilter(this);
    QLineEdit::focusInEvent(event);
}

void PressedKeyLineEdit::focusOutEvent(QFocusEvent* event)
{
    qApp->removeEventFilter(this);
    restore();
    QLineEdit::focusOutEvent(event);
    // Or the focus would come back with the window, and the next key typed would become the shortcut.
    if (event->reason() == Qt::ActiveWindowFocusReason)
        clearFocus();
}

bool PressedKeyLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    const bool pressedElsewhere
        = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && watched != this;
    if (pressedElsewhere || event->type() == QEvent::ApplicationDeactivate)
        clearFocus();
    return false;
}
