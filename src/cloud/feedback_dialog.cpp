/*
 * Shows the result of a feedback submission as a fixed-size card with an icon, a title, an
 * explanation and one button. The constructor lays out empty widgets, then fills them from the
 * table row that matches the outcome.
 */
#include "cloud/feedback_dialog.h"

#include "core/app_signals.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Holds plain pointers to literals, so that the table can be constexpr. Translation waits until a
// dialog is built.
struct Variant {
    FeedbackDialog::Outcome outcome;
    const char* icon;
    const char* title;
    const char* info;
    const char* button;
};

// QT_TRANSLATE_NOOP only marks a text for extraction. Its context has to stay equal to the class
// name, or `tr` will not find the translation. Rows are found by outcome, so their order is free.
constexpr Variant kVariants[] = {
    {FeedbackDialog::Outcome::Submitted, ":/resources/icon/complete.png",
     QT_TRANSLATE_NOOP("FeedbackDialog", "提交成功"),
     QT_TRANSLATE_NOOP("FeedbackDialog",
                       "感谢你对Tarnix的关注与支持，我们会认真处理你的反馈，尽快\n修复和完善相关功能。"),
     QT_TRANSLATE_NOOP("FeedbackDialog", "确定")},
    {FeedbackDialog::Outcome::SubmittedWithoutAttachments, ":/resources/icon/warning.png",
     QT_TRANSLATE_NOOP("FeedbackDialog", "已提交，但未附日志和图片"),
     QT_TRANSLATE_NOOP("FeedbackDialog",
                       "反馈已提交，但日志和图片未能上传。\n请稍后再次提交，以便发送日志和图片。"),
     QT_TRANSLATE_NOOP("FeedbackDialog", "确定")},
    {FeedbackDialog::Outcome::Failed, ":/resources/icon/warning.png",
     QT_TRANSLATE_NOOP("FeedbackDialog", "提交失败"),
     QT_TRANSLATE_NOOP("FeedbackDialog", "反馈提交失败，请检查网络连接后重试"),
     QT_TRANSLATE_NOOP("FeedbackDialog", "返回重试")},
};

} // namespace

FeedbackDialog::FeedbackDialog(Outcome outcome, QWidget* parent)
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

    // The result is dereferenced without a check for the end, so every new Outcome needs a row in
    // the table.
    const Variant& variant = *std::ranges::find(kVariants, outcome, &Variant::outcome);
    icon->setPixmap(artwork(variant.icon, icon->size()));
    title->setText(tr(variant.title));
    info->setText(tr(variant.info));
    button->setText(tr(variant.button));

    takeTitleFrom(title);

    // The button accepts the dialog for every outcome, even a failed one. The dialog's result
    // therefore tells how it was closed, not how the submission went.
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
}
