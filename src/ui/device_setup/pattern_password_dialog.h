#pragma once

#include "ui/device_setup/password_dialog.h"

class PatternPasswordWidget;

/// Asks for a device's pattern. A finished pattern accepts the dialog.
class PatternPasswordDialog : public PasswordDialog {
    Q_OBJECT

public:
    explicit PatternPasswordDialog(QWidget* parent = nullptr);

    void resetPattern();

public slots:
    void retranslateUI() final;

private:
    void setInputEnabled(bool enabled) override;

    PatternPasswordWidget* m_grid;
};
