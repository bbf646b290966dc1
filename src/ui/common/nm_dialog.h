#pragma once

#include "ui/common/frameless.h"

class QLabel;
class QPushButton;

/// A notice or a question: title, icon, message and one or two buttons. exec() gives Accepted only
/// after the confirm button.
class NmDialog : public FramelessDialog {
    Q_OBJECT

public:
    enum IconKind : int { NoIcon = 0, Information = 1, Caution = 2, Warning = 3 };
    enum CancelFlag : int { ConfirmOnly = 0, WithCancel = 1 };

    NmDialog(QWidget* parent, int iconKind, int cancelFlag);

    void setTitleText(const QString& text);

    /// Plain text. Unless wrapping is turned on, the caller breaks long messages with "\n".
    void setContentText(const QString& text);
    void setWordWrap(bool wrap);

public slots:
    void retranslateUI();

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_cancelButton;
    QPushButton* m_confirmButton;
};
