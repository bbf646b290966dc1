#include "agent/chat_notice_bar.h"

#include "ui/common/styling.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kHeight = 36;
constexpr QSize kIconSize(16, 16);

} // namespace

ChatNoticeBar::ChatNoticeBar(QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    setObjectName("tarnVaneNoticeWidget");
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    m_text->setObjectName("tarnVaneNoticeTextLabel");
    m_text->setWordWrap(true);

    auto* icon = new QLabel(this);
    icon->setFixedSize(kIconSize);
    icon->setPixmap(artwork(":/resources/icon/tarnvane_reminder.png", kIconSize));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(icon);
    row->addWidget(m_text, 1);
    hide();
}

QString ChatNoticeBar::gatewayOffText()
{
    return tr("网关未开启，请前往 TarnVane APP 开启");
}

void ChatNoticeBar::setNoticeState(NoticeState state)
{
    m_state = state;
    retranslateNotice();
    setVisible(state != NoticeState::None);
}

void ChatNoticeBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateNotice();
}

void ChatNoticeBar::retranslateNotice()
{
    m_text->setText(m_state == NoticeState::NotLoggedIn ? tr("未登录账号，请前往 TarnVane APP 登录。")
                                                        : gatewayOffText());
}
