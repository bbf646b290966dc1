#include "ui/device_setup/device_options_page.h"

#include "core/config_manager.h"
#include "platform/desktop/capture_protection.h"
#include "ui/common/close_choice.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"

#include <QBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

QFrame* makeSection(QWidget* parent, const char* objectName, int height)
{
    auto* section = new QFrame(parent);
    section->setObjectName(objectName);
    section->setFixedHeight(height);
    return section;
}

QLabel* makeNote(QWidget* parent, const char* objectName, const QRect& geometry)
{
    QLabel* note = makeLabel(parent, objectName, "mark", geometry);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setWordWrap(true);
    return note;
}

QRadioButton* makeChoice(QWidget* parent, const char* objectName, const QRect& geometry)
{
    auto* choice = new QRadioButton(parent);
    choice->setObjectName(objectName);
    choice->setProperty("radio", "dismiss");
    choice->setGeometry(geometry);
    choice->setCursor(Qt::PointingHandCursor);
    choice->setFocusPolicy(Qt::NoFocus);
    return choice;
}

} // namespace

DeviceOptionsPage::DeviceOptionsPage(ConfigManager* config, QWidget* parent)
    : QWidget(parent)
    , m_config(config)
{
    setObjectName("securityPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(buildCaptureSection());
    layout->addWidget(buildCloseSection());
    layout->addStretch();
}

void DeviceOptionsPage::showEvent(QShowEvent* event)
{
    m_hideToTrayButton->setText(keepRunningChoice()); // the tray may have come or gone since
    QWidget::showEvent(event);
}

void DeviceOptionsPage::showCaptureProtection(bool protect)
{
    m_captureSwitch->setStateWithSize(protect, m_captureSwitch->width(), m_captureSwitch->height());
}

void DeviceOptionsPage::retranslateUI()
{
    m_captureTitle->setText(tr("禁止截屏"));
    m_captureInfo->setText(platform::canProtectFromCapture()
                               ? tr("开启后，将屏蔽主机对本设备的桌面进行截屏或屏幕录像！")
                               : tr("不可用：当前桌面系统无法阻止对窗口进行截屏或屏幕录像。"));
    m_closeTitle->setText(tr("关闭设备窗口"));
    m_hideToTrayButton->setText(keepRunningChoice());
    m_hideToTrayInfo->setText(tr("进程在后台保持运行，持续维持网络、音频等服务正常运行。"));
    m_quitButton->setText(tr("直接关闭"));
    m_quitInfo->setText(tr("进程关闭，设备处于独立运行状态（无网络等服务）。"));
}

QWidget* DeviceOptionsPage::buildCaptureSection()
{
    QFrame* section = makeSection(this, "disableFrame", 100);
    m_captureTitle = makeLabel(section, "disableTitle", "common", {30, 21, 401, 20});
    m_captureInfo = makeNote(section, "disableInfo", {30, 43, 601, 40});
    m_captureSwitch = new SwitchButton(section);
    m_captureSwitch->setObjectName("screenshotSwitch");
    m_captureSwitch->setGeometry(640, 38, 44, 24);
    m_captureSwitch->setEnabled(platform::canProtectFromCapture());
    showCaptureProtection(m_config->getScreenshotState());

    connect(m_captureSwitch, &SwitchButton::statusChanged, m_config, &ConfigManager::setScreenshotState);
    return section;
}

QWidget* DeviceOptionsPage::buildCloseSection()
{
    QFrame* section = makeSection(this, "closeFrame", 200);
    m_closeTitle = makeLabel(section, "closeTitle", "title", {30, 30, 401, 20});
    m_hideToTrayButton = makeChoice(section, "hideToTrayBtn", {30, 65, 231, 21});
    m_hideToTrayInfo = makeNote(section, "hideToTrayInfo", {60, 88, 621, 20});
    m_quitButton = makeChoice(section, "quitBtn", {30, 128, 231, 21});
    m_quitInfo = makeNote(section, "quitInfo", {60, 151, 651, 20});
    updateCloseTypeBtn();

    for (QRadioButton* choice : {m_hideToTrayButton, m_quitButton})
        connect(choice, &QRadioButton::clicked, this, &DeviceOptionsPage::setosWidowsCloseType);
    connect(m_config, &ConfigManager::osCloseTypeChanged, this, &DeviceOptionsPage::updateCloseTypeBtn);
    return section;
}

void DeviceOptionsPage::setosWidowsCloseType()
{
    m_config->setosCloseType(!m_hideToTrayButton->isChecked());
}

void DeviceOptionsPage::updateCloseTypeBtn()
{
    (m_config->getosCloseType() ? m_quitButton : m_hideToTrayButton)->setChecked(true);
}
