#pragma once

#include "ui/common/frameless.h"

class QLabel;
class QLineEdit;
class QPushButton;

/// Asks for the name under which a newly bound stick is shown.
class DeviceNameDialog : public FramelessDialog {
    Q_OBJECT

public:
    explicit DeviceNameDialog(const QString& defaultName, QWidget* parent = nullptr);

    /// The name as typed, or the default for an empty field. Set when the dialog is accepted.
    QString deviceName() const { return m_deviceName; }

public slots:
    void on_complete();
    void retranslateUI();

private:
    QString m_defaultName;
    QString m_deviceName;
    QLabel* m_title;
    QLabel* m_tip;
    QLineEdit* m_nameField;
    QPushButton* m_cancelButton;
    QPushButton* m_completeButton;
};
