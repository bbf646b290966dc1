#pragma once

#include "ui/device_setup/password_dialog.h"

class QPushButton;
class SecretLineEdit;

/// Asks for a typed secret. It accepts any text: checking it is the caller's business.
class PinPasswordDialog : public PasswordDialog {
    Q_OBJECT

public:
    enum Mode : int { Pin = 1, Password = 2, AddKey = 3 };

    PinPasswordDialog(QWidget* parent, int mode);

public slots:
    void onConfirm();
    void retranslateUI() final;

private:
    void setInputEnabled(bool enabled) override;

    int m_mode;
    QLabel* m_inputLabel;
    SecretLineEdit* m_field;
    QPushButton* m_confirmButton;
};
