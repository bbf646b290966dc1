#include "ui/device_window/os_confirm_dialog.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr QSize kDialogSize(345, 184);
constexpr int kButtonHeight = 50;
constexpr int kLineHeight = 22;
constexpr int kHeightForTwoMoreLines = 30;

} // namespace

os_ConfirmDialog::os_ConfirmDialog(int type, QWidget* parent)
    : FramelessDialog(parent)
    , m_type(type)
    , m_content(new QFrame(this))
    , m_titleLabel(makeLabel(m_content, "osConfirmTitle", "title", {35, 20, 276, kLineHeight}))
    , m_textLabel(makeLabel(m_content, "osConfirmText", "devinfo", {35, 57, 276, kLineHeight}))
    , m_cancelButton(makeButton(this, "osCancelButton", "dialogBtn"))
    , m_confirmButton(makeButton(this, "osConfirmButton", "dialogBtn"))
    , m_countdown(new QTimer(this))
{
    takeTitleFrom(m_titleLabel);
    setCard();
    setFixedSize(kDialogSize);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_content, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (QPushButton* button : {m_cancelButton, m_confirmButton}) {
        button->setFixedHeight(kButtonHeight);
        button->setAutoDefault(false);
        buttons->addWidget(button, 1);
    }
    initTexts();

    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_countdown, &QTimer::timeout, this, &os_ConfirmDialog::onCountdownTick);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &os_ConfirmDialog::initTexts);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
    if (type == ShutDown || type == Reboot)
        m_countdown->start(1s);
}

void os_ConfirmDialog::initTexts()
{
    m_cancelButton->setText(tr("取消"));
    switch (m_type) {
    case ShutDown:
        m_titleLabel->setText(tr("关机"));
        m_confirmButton->setText(tr("立即关机"));
        m_textLabel->setText(tr("您的Tarnix将在 %1 秒后关机。").arg(m_secondsLeft));
        break;
    case Reboot:
        m_titleLabel->setText(tr("重启"));
        m_confirmButton->setText(tr("立即重启"));
        m_textLabel->setText(tr("您的Tarnix将在 %1 秒后重启。").arg(m_secondsLeft));
        break;
    case MicrophoneOff:
        m_confirmButton->setText(tr("确认关闭"));
        m_textLabel->setText(tr("麦克风关闭后，TarnVane将无法获取\n音频输入，语音录制、收音相关功能会\n失效，"
                                "是否确认关闭麦克风输入？"));
        layOutMicrophoneText();
        break;
    default:
        break;
    }
}

void os_ConfirmDialog::done(int result)
{
    m_countdown->stop();
    FramelessDialog::done(result);
}

void os_ConfirmDialog::onCountdownTick()
{
    --m_secondsLeft;
    initTexts();
    if (m_secondsLeft == 0)
        accept();
}

// The text takes the title's place. It has three lines in Chinese and five in other languages.
void os_ConfirmDialog::layOutMicrophoneText()
{
    const bool chinese = LanguageManager::instance()->currentLanguage().kind == LanguageInfo::Chinese;
    m_textLabel->setGeometry(
        {m_titleLabel->pos(), QSize(m_titleLabel->width(), (chinese ? 3 : 5) * kLineHeight)});
    setFixedSize(kDialogSize + QSize(0, chinese ? 0 : kHeightForTwoMoreLines));
}
