#include "ui/device_window/rotate_widget.h"

#include "core/config_manager.h"
#include "core/language_manager.h"
#include "ui/common/nav_bar.h"

RotateWidget::RotateWidget(ConfigManager* config, QWidget* parent)
    : ArrorWidget(parent)
    , m_config(config)
    , m_choices(new NavBar(this))
{
    setFixedSize(220, 158);
    m_choices->setGeometry(10, 27, 200, 138);
    m_portraitIndex = m_choices->addButton({}, ":/resources/icon/os_control/rotateV_hide.png",
                                           ":/resources/icon/os_control/rotateV_check.png");
    m_landscapeIndex = m_choices->addButton({}, ":/resources/icon/os_control/rotateH_hide.png",
                                            ":/resources/icon/os_control/rotateH_check90.png");
    m_choices->selectButtonAt(m_portraitIndex);
    addCloseButton({186, 124});
    retranslateUI();

    connect(m_choices, &NavBar::signalNavBtnClicked, this, &RotateWidget::onChoice);
    connect(config, &ConfigManager::RotateAngleChanged, this, &RotateWidget::followAngle);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &RotateWidget::retranslateUI);
}

void RotateWidget::retranslateUI()
{
    m_choices->setButtonText(m_portraitIndex, tr("竖屏"));
    m_choices->setButtonText(m_landscapeIndex, tr("横屏"));
}

void RotateWidget::onChoice(int index)
{
    const int angle = m_config->getRotateAngle();
    if (index == m_portraitIndex && angle != 0)
        emit requestScreenRotateAngle(0);
    else if (index == m_landscapeIndex && angle != 90 && angle != 270)
        emit requestScreenRotateAngle(270);
}

void RotateWidget::followAngle(int angle)
{
    if (angle == 0 || angle == 180)
        m_choices->selectButtonAt(m_portraitIndex);
    else if (angle == 90 || angle == 270)
        m_choices->selectButtonAt(m_landscapeIndex);
}
