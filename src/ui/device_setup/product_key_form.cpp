#include "ui/device_setup/product_key_form.h"

#include "ui/common/secret_line_edit.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

ProductKeyForm::ProductKeyForm(QWidget* parent, const QString& serialNumber, const QRect& cancelGeometry,
                               const QRect& confirmGeometry)
    : FramelessDialog(parent)
{
    QFrame* frame = addDialogFrame({498, 268});
    m_title = makeLabel(frame, "regDialogTitle", "common", {30, 30, 401, 20});
    takeTitleFrom(m_title);
    m_tip = makeLabel(frame, "regInitSeedLabel", "devinfo", {30, 65, 421, 20});
    m_serialNumber = makeLabel(frame, "regSNLabel", "devinfo", {30, 95, 421, 20});
    for (QLabel* label : {m_title, m_tip, m_serialNumber})
        appendStyleSheet(label, "font-size: 16px;");

    m_keyField = new SecretLineEdit(frame);
    m_keyField->setObjectName("initSeedlineEdit");
    m_keyField->setProperty("edit-type", "textdata");
    m_keyField->setGeometry(30, 120, 421, 41);
    setPointSize(m_keyField, 10);

    auto* scanButton = new QToolButton(frame);
    scanButton->setObjectName("regScanButton");
    scanButton->setGeometry(410, 125, 31, 31);
    scanButton->setCursor(Qt::PointingHandCursor);
    m_keyField->setTextMargins(0, 0, scanButton->width(), 0);

    m_cancelButton = makeButton(frame, "regCancelButton", "cancel", cancelGeometry);
    m_confirmButton = makeButton(frame, "regCompleteButton", "confirm", confirmGeometry);
    setSerialNumber(serialNumber);
    retranslateUI();

    connect(scanButton, &QToolButton::clicked, this, &ProductKeyForm::on_scan);
    connect(m_keyField, &QLineEdit::returnPressed, this, &ProductKeyForm::on_complete);
    connect(m_confirmButton, &QPushButton::clicked, this, &ProductKeyForm::on_complete);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProductKeyForm::on_cancel);
}

void ProductKeyForm::setSerialNumber(const QString& serialNumber)
{
    m_serialNumber->setText("SN: " + serialNumber);
}

void ProductKeyForm::setTipTexts(const QString& title, const QString& tip)
{
    m_customTitle = title;
    m_customTip = tip;
    m_title->setText(title);
    m_tip->setText(tip);
}

void ProductKeyForm::retranslateUI()
{
    m_title->setText(m_customTitle.isEmpty() ? tr("添加设备") : m_customTitle);
    m_tip->setText(m_customTip.isEmpty() ? tr("请扫描二维码或输入产品密钥") : m_customTip);
    m_keyField->wipe();
    m_keyField->setPlaceholderText(tr("密钥"));
    m_cancelButton->setText(tr("取消"));
    m_confirmButton->setText(tr("确定"));
}
