#pragma once

#include "core/tarnix_key.h"

#include <QLineEdit>
#include <QSet>

/// Shows the shortcut that leaves full screen, and records and stores a new one: any modifiers and one
/// other key. Modifiers that are released without such a key clear it.
class PressedKeyLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PressedKeyLineEdit(QWidget* parent = nullptr);

    void setKeySet(const QSet<TarnixKey>& keySet);

signals:
    void keySetChanged(const QSet<TarnixKey>& keySet);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void retranslateUI();
    void store(const QSet<TarnixKey>& keySet);
    void showHeldModifiers();
    void restore();

    QSet<TarnixKey> m_keySet;
    QSet<TarnixKey> m_pressedKeys;
    bool m_showingModifiers = false;
    bool m_capturing = false;
};
