#include "ui/device_window/start_failure_page.h"

#include "core/language_manager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kTextMargin = 40;
constexpr QSize kButtonSize(120, 36);
} // namespace

StartFailurePage::StartFailurePage(QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_retryButton(new QPushButton(this))
{
    m_text->setObjectName("startFailureText");
    m_text->setProperty("label-type", "authInfo");
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setContentsMargins(kTextMargin, 0, kTextMargin, 0);
    m_retryButton->setObjectName("retryButton");
    m_retryButton->setProperty("button-type", "confirm");
    m_retryButton->setMinimumSize(kButtonSize);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_text);
    layout->addSpacing(kTextMargin);
    layout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_retryButton, &QPushButton::clicked, this, &StartFailurePage::retryRequested);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &StartFailurePage::retranslateUI);
    retranslateUI();
}

void StartFailurePage::retranslateUI()
{
    m_text->setText(tr("设备没有应答，屏幕未能启动"));
    m_retryButton->setText(tr("重试"));
}
