#include "ui/device_setup/device_info_page.h"

#include "core/config_manager.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kTitleX = 37;
constexpr int kValueX = 239;

struct Title {
    const char* objectName;
    int y;
    const char* text;
};

constexpr Title kTitles[] = {
    {"devTitle", 152, QT_TRANSLATE_NOOP("DeviceInfoPage", "设备名称")},
    {"skuTitle", 216, QT_TRANSLATE_NOOP("DeviceInfoPage", "设备型号")},
    {"snTitle", 268, QT_TRANSLATE_NOOP("DeviceInfoPage", "设备序列号")},
    {"capTitle", 322, QT_TRANSLATE_NOOP("DeviceInfoPage", "设备存储容量")},
    {"androidVersionTitle", 376, QT_TRANSLATE_NOOP("DeviceInfoPage", "设备系统版本")},
    {"factoryResetTitle", 430, QT_TRANSLATE_NOOP("DeviceInfoPage", "恢复出厂设置")},
    {"delTitle", 484, QT_TRANSLATE_NOOP("DeviceInfoPage", "删除设备")},
};

struct Value {
    const char* objectName;
    int y;
    QString (ConfigManager::*read)() const;
    void (ConfigManager::*changed)(const QString&);
};

constexpr Value kValues[] = {
    {"skuLabel", 216, &ConfigManager::getSKU, &ConfigManager::SKUChanged},
    {"snLabel", 268, &ConfigManager::getSN, &ConfigManager::SNChanged},
    {"capLabel", 322, &ConfigManager::getDeviceCapacity, &ConfigManager::DeviceCapacityChanged},
    {"androidVersionLabel", 376, &ConfigManager::getDeviceVersion, &ConfigManager::DeviceVersionChanged},
};

} // namespace

DeviceInfoPage::DeviceInfoPage(ConfigManager* config, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
    , m_nameEdit(new QLineEdit(config->getDeviceName(), this))
    , m_editButton(makeButton(this, "editNameBtn", "borderRless", {680, 150, 31, 31}))
    , m_factoryResetButton(makeButton(this, "factoryResetButton", "redhollow", {kValueX, 424, 220, 32}))
    , m_deleteButton(makeButton(this, "delDevButton", "redhollow", {kValueX, 478, 220, 32}))
{
    setObjectName("devInfoPage");
    QLabel* logo = makeLabel(this, "logoLabel", {}, {kTitleX, 45, 78, 78});
    logo->setPixmap(artwork(":/resources/icon/deviceImage.png", logo->size()));
    for (const Title& title : kTitles)
        m_titles.append(makeLabel(this, title.objectName, "title", {kTitleX, title.y, 191, 20}));
    buildNameRow();
    buildValueRows();
    setFactoryResetAvailable(false);

    connect(m_factoryResetButton, &QPushButton::clicked, this, &DeviceInfoPage::factoryResetRequested);
    connect(m_deleteButton, &QPushButton::clicked, this, &DeviceInfoPage::deleteRequested);
}

void DeviceInfoPage::setFactoryResetAvailable(bool available)
{
    m_factoryResetButton->setEnabled(available);
}

void DeviceInfoPage::finishRenaming()
{
    if (!m_editing)
        return;
    setEditing(false);
    if (const QString name = m_nameEdit->text().trimmed(); !name.isEmpty())
        m_config->setDeviceName(name);
    m_nameEdit->setText(m_config->getDeviceName());
}

void DeviceInfoPage::retranslateUI()
{
    for (qsizetype i = 0; i < m_titles.size(); ++i)
        m_titles[i]->setText(tr(kTitles[i].text));
    m_factoryResetButton->setText(tr("恢复出厂设置"));
    m_deleteButton->setText(tr("删除"));
}

void DeviceInfoPage::buildNameRow()
{
    QLabel* title = m_titles.first();
    title->setProperty("label-type", "common");
    title->resize(title->width(), 24);
    m_nameEdit->setObjectName("devEdit");
    m_nameEdit->setProperty("edit-type", "devicename");
    m_nameEdit->setGeometry(kValueX, 149, 431, 31);
    m_editButton->setIconSize({20, 20});
    makeLabel(this, "lineLabel", "separator", {kTitleX, 185, 688, 1});
    setEditing(false);

    connect(m_editButton, &QPushButton::clicked, this, &DeviceInfoPage::reDeviceName);
    connect(m_nameEdit, &QLineEdit::editingFinished, this, &DeviceInfoPage::finishRenaming);
    connect(m_config, &ConfigManager::DeviceNameChanged, m_nameEdit, &QLineEdit::setText);
}

void DeviceInfoPage::buildValueRows()
{
    for (const Value& value : kValues) {
        QLabel* label = makeLabel(this, value.objectName, "devinfo", {kValueX, value.y, 459, 20});
        label->setText((m_config->*value.read)());
        connect(m_config, value.changed, label, &QLabel::setText);
    }
}

void DeviceInfoPage::reDeviceName()
{
    if (m_editing)
        finishRenaming();
    else
        setEditing(true);
}

void DeviceInfoPage::setEditing(bool editing)
{
    m_editing = editing;
    m_nameEdit->setEnabled(editing);
    m_editButton->setIcon(
        QIcon(editing ? ":/resources/icon/editting.png" : ":/resources/icon/feedback_edit.png"));
    if (editing)
        m_nameEdit->setFocus();
}
