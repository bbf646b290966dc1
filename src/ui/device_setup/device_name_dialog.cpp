#include "ui/device_setup/device_name_dialog.h"

#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DeviceNameDialog::DeviceNameDialog(const QString& defaultName, QWidget* parent)
    : FramelessDialog(parent)
    , m_defaultName(defaultName)
{
    setObjectName("DeviceNameDialog");
    setProperty("type", "Form");
    QFrame* frame = addDialogFrame({498, 268});

    m_title = makeLabel(frame, "regDialogTitle", "common", {30, 30, 91, 20});
    takeTitleFrom(m_title);
    appendStyleSheet(m_title, "font-size: 16px;");
    m_tip = makeLabel(frame, "regDevNameLabel", "devinfo", {30, 90, 181, 20});

    m_nameField = new QLineEdit(frame);
    m_nameField->setObjectName("DeviceNamelineEdit");
    m_nameField->setProperty("edit-type", "textdata");
    m_nameField->setGeometry(30, 120, 421, 41);
    m_nameField->setPlaceholderText(defaultName);
    setPointSize(m_nameField, 10);

    m_cancelButton = makeButton(frame, "regCancelButton", "cancel", {300, 200, 71, 31});
    m_completeButton = makeButton(frame, "regCompleteButton", "confirm", {380, 200, 71, 31});
    retranslateUI();

    connect(m_nameField, &QLineEdit::returnPressed, this, &DeviceNameDialog::on_complete);
    connect(m_completeButton, &QPushButton::clicked, this, &DeviceNameDialog::on_complete);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &DeviceNameDialog::retranslateUI);
}

void DeviceNameDialog::on_complete()
{
    m_deviceName = m_nameField->text().isEmpty() ? m_defaultName : m_nameField->text();
    accept();
}

void DeviceNameDialog::retranslateUI()
{
    m_title->setText(tr("添加设备"));
    m_tip->setText(tr("请为设备设置一个名称"));
    m_nameField->clear();
    m_cancelButton->setText(tr("取消"));
    m_completeButton->setText(tr("完成"));
}
