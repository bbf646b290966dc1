#include "cloud/feedback_dialog.h"

#include "core/app_signals.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPushButton>

FeedbackDialog::FeedbackDialog(bool success, QWidget* parent)
    : FramelessDialog(parent)
{
    setObjectName("FeedbackDialog");
    setFixedSize(488, 333);
    setCard();

    QLabel* icon = makeLabel(this, "promptIcon", {}, {211, 40, 68, 68});
    QLabel* title = makeLabel(this, "resultLabel", "boldTitle", {32, 120, 424, 25});
    QLabel* info = makeLabel(this, "resultInfoLabel", "infoText", {32, 157, 424, 84});
    QPushButton* button = makeButton(this, "backBtn", "confirm", {176, 261, 136, 32});
    for (QLabel* label : {icon, title, info})
        label->setAlignment(Qt::AlignCenter);

    if (success) {
        icon->setPixmap(artwork(":/resources/icon/complete.png", icon->size()));
        title->setText(tr("提交成功"));
        info->setText(tr("感谢你对Tarnix的关注与支持，我们会认真处理你的反馈，尽快\n修复和完善相关功能。"));
        button->setText(tr("确定"));
    } else {
        icon->setPixmap(artwork(":/resources/icon/warning.png", icon->size()));
        title->setText(tr("提交失败"));
        info->setText(tr("反馈提交失败，请检查网络连接后重试"));
        button->setText(tr("返回重试"));
    }

    takeTitleFrom(title);

    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
}
