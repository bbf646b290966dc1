#pragma once

#include "core/safe_bytes.h"
#include "ui/common/frameless.h"

#include <QTimer>

class QLabel;
class TitleBar;

/// What the PIN and the pattern dialog share: the title bar, the error line, the countdown that
/// locks the input after too many attempts, and the accepted secret.
class PasswordDialog : public FramelessDialog {
    Q_OBJECT

public:
    /// Empty until the dialog has been accepted.
    safe_bytes getPassword() const { return m_password; }

    void showPasswordError();
    void clearPasswordError();

    /// Locks the input until the given UTC second since 1970. Zero changes nothing.
    void setThrottle(quint64 passwordThrottle);

public slots:
    void onTimeTick();
    virtual void retranslateUI() = 0;

protected:
    PasswordDialog(QWidget* parent, QSize size);

    QFrame* frame() const { return m_frame; }
    TitleBar* titleBar() const { return m_titleBar; }
    QLabel* errorLabel() const { return m_errorLabel; }

    void setTitle(const QString& title);
    void acceptPassword(const safe_bytes& password);
    virtual void setInputEnabled(bool enabled) = 0;

private:
    void showStatus(const QString& text, const char* styleSheet);

    QFrame* m_frame;
    TitleBar* m_titleBar;
    QLabel* m_errorLabel;
    safe_bytes m_password;
    quint64 m_lockUntil = 0;
    QTimer m_countdown;
};
