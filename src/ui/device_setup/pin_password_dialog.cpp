#include "ui/device_setup/pin_password_dialog.h"

#include "ui/common/secret_line_edit.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPushButton>

PinPasswordDialog::PinPasswordDialog(QWidget* parent, int mode)
    : PasswordDialog(parent, {435, 234})
    , m_mode(mode)
    , m_inputLabel(makeLabel(frame(), "inputLabel", "inputLabel", {30, 60, 101, 31}))
    , m_field(new SecretLineEdit(frame()))
    , m_confirmButton(makeButton(frame(), "confirmButton", "confirm", {310, 180, 91, 31}))
{
    setObjectName("pinPasswordDialog");
    setCard();
    errorLabel()->setGeometry(30, 90, 371, 31);

    m_field->setObjectName("pinPasswordLineEdit");
    m_field->setProperty("edit-type", "textdata");
    m_field->setGeometry(30, 130, 361, 41);
    m_field->setEchoMode(QLineEdit::Password);
    setPointSize(m_field, 12);
    retranslateUI();

    connect(m_field, &QLineEdit::returnPressed, this, &PinPasswordDialog::onConfirm);
    connect(m_confirmButton, &QPushButton::clicked, this, &PinPasswordDialog::onConfirm);
}

void PinPasswordDialog::onConfirm()
{
    acceptPassword(m_field->secret());
}

void PinPasswordDialog::retranslateUI()
{
    clearPasswordError();
    m_confirmButton->setText(tr("确认"));
    m_inputLabel->setText(tr("设备密码："));
    switch (m_mode) {
    case Pin:
        setTitle(tr("请输入PIN码"));
        m_inputLabel->setText(tr("PIN码："));
        break;
    case Password:
        setTitle(tr("请输入设备密码"));
        break;
    case AddKey:
        setTitle(tr("添加设备"));
        m_inputLabel->setText(tr("6位添加密码："));
        break;
    }
}

void PinPasswordDialog::setInputEnabled(bool enabled)
{
    m_field->setEnabled(enabled);
    m_confirmButton->setEnabled(enabled);
    if (enabled)
        m_field->setFocus();
}
