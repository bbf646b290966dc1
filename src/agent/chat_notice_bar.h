#pragma once

#include <QWidget>

class QLabel;

/// The strip below the chat's title bar that says why the agent cannot be used. Hidden while it can.
class ChatNoticeBar : public QWidget {
    Q_OBJECT

public:
    enum class NoticeState { None, GatewayOff, NotLoggedIn };

    explicit ChatNoticeBar(QWidget* parent);

    static QString gatewayOffText();

    NoticeState noticeState() const { return m_state; }
    void setNoticeState(NoticeState state);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateNotice();

    QLabel* m_text;
    NoticeState m_state = NoticeState::None;
};
