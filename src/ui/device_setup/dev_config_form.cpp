#include "ui/device_setup/dev_config_form.h"

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "ui/common/frameless.h"
#include "ui/common/nav_bar.h"
#include "ui/device_setup/device_info_page.h"
#include "ui/device_setup/device_options_page.h"

#include <QBoxLayout>
#include <QStackedWidget>

DevConfigForm::DevConfigForm(ConfigManager* config, QWidget* parent)
    : QWidget(parent)
    , m_navBar(new NavBar(this))
    , m_pages(new QStackedWidget(this))
    , m_infoPage(new DeviceInfoPage(config, m_pages))
    , m_optionsPage(new DeviceOptionsPage(config, m_pages))
{
    setObjectName("DevConfigForm");
    setProperty("type", "Form");
    setFixedSize(960, 660);
    makeFrameless(this);

    m_navBar->setObjectName("navBar");
    m_deviceInfoIndex
        = m_navBar->addButton({}, ":/resources/icon/cfgdevinfo.png", ":/resources/icon/cfgdevinfosel.png");
    m_settingsIndex
        = m_navBar->addButton({}, ":/resources/icon/hostConfig.png", ":/resources/icon/hostConfig_check.png");
    m_pages->setObjectName("cfgCtnStack");
    m_pages->setFixedWidth(760);
    m_pages->addWidget(m_infoPage);
    m_pages->addWidget(m_optionsPage);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_navBar);
    layout->addWidget(m_pages);

    connect(m_navBar, &NavBar::signalNavBtnClicked, this, &DevConfigForm::onNavButtonClicked);
    connect(m_infoPage, &DeviceInfoPage::factoryResetRequested, this, &DevConfigForm::signalFactoryReset);
    connect(m_infoPage, &DeviceInfoPage::deleteRequested, this, &DevConfigForm::signalDelDevice);
    connect(config, &ConfigManager::ScreenshotStateChanged, this, &DevConfigForm::updateScreenshotState);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &DevConfigForm::retranslateUI);
    retranslateUI();
}

void DevConfigForm::setDeviceConnectState(bool connected)
{
    m_infoPage->setFactoryResetAvailable(connected);
}

void DevConfigForm::onNavButtonClicked(int index)
{
    if (index == m_deviceInfoIndex)
        m_pages->setCurrentWidget(m_infoPage);
    else if (index == m_settingsIndex)
        m_pages->setCurrentWidget(m_optionsPage);
}

void DevConfigForm::hideWidget()
{
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void DevConfigForm::showMinSizeWidget()
{
    showMinimized();
}

void DevConfigForm::updateScreenshotState(bool protect)
{
    emit sigUpdateScreenshotStatus(protect);
    m_optionsPage->showCaptureProtection(protect);
}

void DevConfigForm::retranslateUI()
{
    m_navBar->setButtonText(m_deviceInfoIndex, tr("设备信息"));
    m_navBar->setButtonText(m_settingsIndex, tr("设置"));
    m_infoPage->retranslateUI();
    m_optionsPage->retranslateUI();
    m_navBar->pressButtonAt(m_deviceInfoIndex);
}

void DevConfigForm::showEvent(QShowEvent* event)
{
    m_navBar->pressButtonAt(m_deviceInfoIndex);
    QWidget::showEvent(event);
}

void DevConfigForm::mousePressEvent(QMouseEvent* event)
{
    m_infoPage->finishRenaming();
    QWidget::mousePressEvent(event);
}
