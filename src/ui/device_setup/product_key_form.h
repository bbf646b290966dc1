#pragma once

#include "ui/common/frameless.h"

class QLabel;
class QPushButton;
class SecretLineEdit;

/// The form of the two product-key dialogs: title, tip, serial number, a key field with a scan
/// button in it, and the cancel and confirm buttons.
class ProductKeyForm : public FramelessDialog {
    Q_OBJECT

public:
    void setSerialNumber(const QString& serialNumber);

    /// Replaces the form's own title and tip.
    void setTipTexts(const QString& title, const QString& tip);

public slots:
    /// Also wipes the key field.
    void retranslateUI();

protected:
    ProductKeyForm(QWidget* parent, const QString& serialNumber, const QRect& cancelGeometry,
                   const QRect& confirmGeometry);

    SecretLineEdit* keyField() const { return m_keyField; }

    virtual void on_scan() = 0;
    virtual void on_complete() = 0;
    virtual void on_cancel() = 0;

private:
    QString m_customTitle;
    QString m_customTip;
    QLabel* m_title;
    QLabel* m_tip;
    QLabel* m_serialNumber;
    SecretLineEdit* m_keyField;
    QPushButton* m_cancelButton;
    QPushButton* m_confirmButton;
};
