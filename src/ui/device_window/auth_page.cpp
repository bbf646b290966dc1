#include "ui/device_window/auth_page.h"

#include "core/language_manager.h"
#include "device/security/auth_flow.h"
#include "ui/common/pattern_password_widget.h"
#include "ui/common/pin_password_widget.h"
#include "ui/common/string_password_widget.h"
#include "ui/common/styling.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

/// Adds a page that shows `input` centred at its top, and returns the page's layout.
QVBoxLayout* addInputPage(QStackedWidget* pages, const char* pageName, QWidget* input, const char* inputName)
{
    auto* page = new QWidget(pages);
    page->setObjectName(pageName);
    input->setObjectName(inputName);
    pages->addWidget(page);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins({});
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->addStretch();
    row->addWidget(input);
    row->addStretch();
    return column;
}

/// Keeps the text's line breaks while each of its lines fits `room`. Otherwise the breaks that follow
/// a comma or a stop give way, so that the text wraps as one paragraph and leaves no word alone on a
/// line of its own.
QString fitLineBreaks(const QString& text, const QFontMetrics& metrics, int room)
{
    const QStringList lines = text.split('\n');
    if (std::ranges::all_of(lines,
                            [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; }))
        return text;

    QString fitted = lines.first();
    for (const QString& line : lines.mid(1)) {
        const QChar last = fitted.isEmpty() ? QChar() : fitted.back();
        if (!last.isPunct())
            fitted += '\n';
        else if (last.unicode() < 0x2E80) // a script that puts spaces between its words
            fitted += ' ';
        fitted += line;
    }
    return fitted;
}

} // namespace

AuthPage::AuthPage(QWidget* parent)
    : QWidget(parent)
    , m_info(makeLabel(this, "passwordInfo", "authInfo"))
    , m_inputPages(new QStackedWidget(this))
    , m_pin(new PinPasswordWidget(this))
    , m_pattern(new PatternPasswordWidget(this))
    , m_text(new StringPasswordWidget(this))
{
    setObjectName("AuthPage");
    resize(616, 716);
    m_info->setMinimumHeight(60);
    m_info->setWordWrap(true);
    m_info->setContentsMargins(40, 0, 40, 0);
    m_info->setAlignment(Qt::AlignCenter);
    buildInputPages();

    // The gaps give way in a low window, so that the keypad stays whole.
    const auto gap
        = [](int height) { return new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Maximum); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addItem(gap(70));
    layout->addWidget(m_info);
    layout->addItem(gap(70));
    layout->addWidget(m_inputPages);
    layout->addItem(gap(30));

    m_countdown.setInterval(1s);
    connect(&m_countdown, &QTimer::timeout, this, &AuthPage::onTimeTick);
    connect(m_pin, &PinPasswordWidget::enterPinPasswordComplete, this, &AuthPage::onComplete);
    connect(m_pattern, &PatternPasswordWidget::inputPasswordOverSignal, this, &AuthPage::onComplete);
    connect(m_text, &StringPasswordWidget::inputPasswordOverSignal, this, &AuthPage::onComplete);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &AuthPage::retranslateUI);
}

void AuthPage::setAuthFlow(AuthFlow* flow)
{
    if (!flow || flow == m_flow)
        return;
    if (m_flow) {
        m_flow->disconnect(this);
        disconnect(m_flow);
    }
    m_flow = flow;
    connect(flow, &AuthFlow::displayAuthPage, this, &AuthPage::displayAuthPage, Qt::QueuedConnection);
    connect(flow, &AuthFlow::isWrongPassword, this, &AuthPage::onPasswordError, Qt::QueuedConnection);
    connect(flow, &AuthFlow::passwordCostRefused, this, &AuthPage::onPasswordCostRefused,
            Qt::QueuedConnection);
    connect(flow, &AuthFlow::passwordUnanswered, this, &AuthPage::onPasswordUnanswered, Qt::QueuedConnection);
    connect(this, &AuthPage::enterPasswordComplete, flow, &AuthFlow::enterComplete, Qt::QueuedConnection);
}

void AuthPage::setThrottle(uint64_t lockUntil)
{
    m_lockUntil = lockUntil;
    onTimeTick();
}

void AuthPage::onPasswordError()
{
    wipeInputs();
    setState(State::Refused);
}

void AuthPage::onPasswordUnanswered()
{
    wipeInputs();
    setState(State::Unanswered);
}

void AuthPage::onPasswordCostRefused()
{
    wipeInputs();
    setState(State::Unaffordable);
    emit signalAuthPageReady();
}

void AuthPage::displayAuthPage(PasswordType type, uint64_t passwordThrottle)
{
    if (!isValidPasswordType(type)) {
        qCritical() << "Unknow password type";
        return;
    }
    // The same request again changes nothing: the error stays up, and an attempt under way keeps the input
    // until its answer comes. A lockout, or another kind of password, is the answer to that attempt.
    const bool asksAgain
        = (m_state == State::Refused || m_state == State::Unanswered || m_state == State::Verifying)
          && type == m_type && passwordThrottle == 0;
    if (!asksAgain) {
        switchTo(type);
        setThrottle(passwordThrottle);
    }
    emit signalAuthPageReady();
}

void AuthPage::onTimeTick()
{
    setState(lockoutSecondsLeft() > 0 ? State::LockedOut : State::Entering);
}

void AuthPage::onComplete(safe_bytes secret)
{
    m_pattern->reset();
    setState(State::Verifying);
    emit enterPasswordComplete(std::move(secret));
}

void AuthPage::retranslateUI()
{
    switch (m_state) {
    case State::Waiting:
        break;
    case State::Entering:
        m_info->setText(tr("请输入密码"));
        break;
    case State::Verifying:
        m_info->setText(tr("正在验证密码……"));
        break;
    case State::Refused:
        m_info->setText(tr("密码错误，请重试"));
        break;
    case State::Unanswered:
        m_info->setText(tr("设备没有应答，请重试"));
        break;
    case State::LockedOut:
        m_info->setText(tr("请在%1秒钟后重试").arg(lockoutSecondsLeft()));
        break;
    case State::Unaffordable:
        m_info->setText(fitLineBreaks(tr("设备要求的密码校验运算量超出了本机的限制，\n无法在这台电脑上解锁"),
                                      m_info->fontMetrics(), infoRoom()));
        break;
    }
}

void AuthPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

void AuthPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_state == State::Unaffordable)
        retranslateUI();
}

int AuthPage::infoRoom() const
{
    const QMargins margins = m_info->contentsMargins();
    return width() - margins.left() - margins.right(); // the text spans the page
}

void AuthPage::showEvent(QShowEvent* event)
{
    currentInput()->setFocus(Qt::OtherFocusReason);
    QWidget::showEvent(event);
}

void AuthPage::hideEvent(QHideEvent* event)
{
    // Whatever the attempt under way comes to, the page is asked afresh when it is needed again.
    if (m_state == State::Verifying)
        m_state = State::Waiting;
    wipeInputs();
    emit signalAuthInputCanceled();
    QWidget::hideEvent(event);
}

void AuthPage::buildInputPages()
{
    m_inputPages->setObjectName("passwordStack");
    addInputPage(m_inputPages, "pinPage", m_pin, "pinWidget")->addSpacing(40);

    m_pattern->setMinimumSize(340, 340);
    m_pattern->setMaximumSize(760, 760);
    m_pattern->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addInputPage(m_inputPages, "patternPage", m_pattern, "patternWidget")
        ->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_text->setMinimumWidth(400);
    addInputPage(m_inputPages, "passwordPage", m_text, "passowrdWidget");
    m_inputPages->setCurrentWidget(m_text->parentWidget());
}

void AuthPage::switchTo(PasswordType type)
{
    m_type = type;
    wipeInputs();
    m_inputPages->setCurrentWidget(currentInput()->parentWidget());
}

void AuthPage::setState(State state)
{
    m_state = state;
    if (state != State::LockedOut)
        m_countdown.stop();
    else if (!m_countdown.isActive())
        m_countdown.start();

    const bool takesInput = state == State::Entering || state == State::Refused || state == State::Unanswered;
    currentInput()->setEnabled(takesInput);
    // Without an input below it, the text stays where the prompt stood.
    m_inputPages->setVisible(state != State::Unaffordable);
    m_info->setAlignment(state == State::Unaffordable ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
    if (takesInput && isVisible())
        currentInput()->setFocus(Qt::OtherFocusReason);
    retranslateUI();
}

void AuthPage::wipeInputs()
{
    m_pin->reset();
    m_pattern->reset();
    m_text->wipe();
}

QWidget* AuthPage::currentInput() const
{
    switch (m_type) {
    case PasswordType::Pin:
        return m_pin;
    case PasswordType::Pattern:
        return m_pattern;
    default:
        return m_text;
    }
}

uint64_t AuthPage::lockoutSecondsLeft() const
{
    const auto now = static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch());
    return m_lockUntil > now ? m_lockUntil - now : 0;
}
