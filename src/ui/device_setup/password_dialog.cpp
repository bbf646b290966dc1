#include "ui/device_setup/password_dialog.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/styling.h"
#include "ui/common/title_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

constexpr int kFrameMargin = 4;
constexpr int kTitleBarHeight = 54;
constexpr auto kStatusLook = "color: black;";
constexpr auto kErrorLook = "color: red;";

} // namespace

PasswordDialog::PasswordDialog(QWidget* parent, QSize size)
    : FramelessDialog(parent)
    , m_frame(new QFrame(this))
    , m_titleBar(new TitleBar(m_frame))
    , m_errorLabel(makeLabel(m_frame, "errorLabel", {}))
{
    setFixedSize(size);
    setProperty("type", "Form");
    m_frame->setObjectName("frame");
    m_frame->setProperty("type", "Form");
    m_frame->setGeometry(rect() - (QMargins() + kFrameMargin));

    m_titleBar->setObjectName("titleBar");
    m_titleBar->setFixedSize(m_frame->width(), kTitleBarHeight);
    m_titleBar->setBackButtonVisible(false);
    setPointSize(m_errorLabel, 10);

    connect(m_titleBar->miniButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_titleBar->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_countdown, &QTimer::timeout, this, &PasswordDialog::onTimeTick);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &PasswordDialog::retranslateUI);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
}

void PasswordDialog::showPasswordError()
{
    showStatus(tr("密码错误，请重试"), kErrorLook);
}

void PasswordDialog::clearPasswordError()
{
    showStatus({}, kStatusLook);
}

void PasswordDialog::setThrottle(quint64 passwordThrottle)
{
    if (passwordThrottle == 0)
        return;
    m_lockUntil = passwordThrottle;
    setInputEnabled(false);
    m_countdown.start(1s);
    onTimeTick();
}

void PasswordDialog::onTimeTick()
{
    const auto now = quint64(QDateTime::currentSecsSinceEpoch());
    if (now < m_lockUntil) {
        showStatus(tr("重试超次数，请 ") + QString::number(m_lockUntil - now) + tr(" 秒后再试"), kStatusLook);
        return;
    }
    m_countdown.stop();
    setInputEnabled(true);
    clearPasswordError();
}

void PasswordDialog::setTitle(const QString& title)
{
    m_titleBar->setTitle(title, 12);
    setWindowTitle(title);
}

void PasswordDialog::acceptPassword(const safe_bytes& password)
{
    m_password = password;
    accept();
}

void PasswordDialog::showStatus(const QString& text, const char* styleSheet)
{
    m_errorLabel->setStyleSheet(styleSheet);
    m_errorLabel->setText(text);
}
