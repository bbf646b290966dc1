/*
 * Builds the feedback form and tracks which required fields are missing. The constructor creates
 * the widgets, captions and field settings first, and connects the signals last. `isComplete`
 * tests the required fields and `showInvalidFields` marks the empty ones; a later edit clears the
 * mark again. Visible texts are set by `retranslateUI`, which can run again after a language
 * change.
 */
#include "cloud/feedback_input_page.h"

#include "cloud/picture_add_box_widget.h"
#include "ui/common/styling.h"
#include "ui/common/switch_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The parent owns the new widget. Without a geometry the widget gets an empty rectangle, which
// suits one that a layout will size later.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, const QRect& geometry = {})
{
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

FeedbackInputPage::FeedbackInputPage(QWidget* parent)
    : QWidget(parent)
    , typeBox(place<QComboBox>(this, "feedbackType", {126, 61, 324, 36}))
    , descriptionFrame(place<QFrame>(this, "feedbackEditFrame", {126, 125, 324, 95}))
    , descriptionEdit(place<QTextEdit>(descriptionFrame, "feedbackEidt"))
    , contactEdit(place<QLineEdit>(this, "contactEdit", {126, 252, 324, 36}))
    , nameEdit(place<QLineEdit>(this, "userNameEdit", {126, 316, 324, 36}))
    , logSwitch(place<SwitchButton>(this, "logBtn", {126, 372, 42, 24}))
    , pictureBox(place<PictureAddBoxWidget>(this, "pictureAddBox", {126, 416, 324, 64}))
    , submitButton(makeButton(this, "subBtn", "confirm", {362, 500, 88, 32}))
    , closeButton(makeButton(this, "feedbackClose", "feedbackClose", {436, 16, 20, 20}))
{
    setObjectName("infoPage");
    // Has to run before the mark functions, which use the error labels created here.
    buildCaptions();
    prepareFields();
    markType(false);
    markDescription(false);
    markContact(false);

    // Index -1 means no choice, so a reset of the box does not clear its mark.
    connect(typeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            markType(false);
    });
    // The test saves restyling the frame on every keystroke. `isHidden` looks at the label's own
    // state, so it also works while the whole page is not shown, where `isVisible` would be false.
    connect(descriptionEdit, &QTextEdit::textChanged, this, [this] {
        if (!m_descriptionError->isHidden())
            markDescription(false);
    });
    connect(contactEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_contactError->isHidden())
            markContact(false);
    });
}

QLabel* FeedbackInputPage::addCaption(const char* name, const char* labelType, const QRect& geometry,
                                      const char* sourceText)
{
    // Keeps the untranslated text beside the label, so that `retranslateUI` can translate it anew
    // each time.
    return m_captions.emplace_back(Caption{makeLabel(this, name, labelType, geometry), sourceText}).label;
}

void FeedbackInputPage::buildCaptions()
{
    addCaption("label", "feedbackTitle", {24, 24, 101, 22}, QT_TRANSLATE_NOOP("frmFeedback", "异常反馈"));
    addCaption("label_2", "common", {24, 69, 81, 20}, QT_TRANSLATE_NOOP("frmFeedback", "反馈类型"));
    addCaption("label_3", "common", {24, 133, 81, 20}, QT_TRANSLATE_NOOP("frmFeedback", "问题描述"));
    addCaption("label_4", "common", {24, 260, 81, 20}, QT_TRANSLATE_NOOP("frmFeedback", "联系方式"));
    addCaption("label_6", "common", {24, 324, 81, 20}, QT_TRANSLATE_NOOP("frmFeedback", "联系人"));
    addCaption("label_5", "common", {24, 374, 86, 20}, QT_TRANSLATE_NOOP("frmFeedback", "日志上传"));
    addCaption("label_7", "common", {24, 416, 81, 20}, QT_TRANSLATE_NOOP("frmFeedback", "图片"));
    // The asterisks are not added to `m_captions`, because they need no translation. Their heights
    // match the captions of the three required fields.
    for (const auto& [name, y] : {std::pair{"label_8", 69}, {"label_9", 133}, {"label_10", 260}})
        makeLabel(this, name, "requiredMark", {110, y, 16, 20})->setText("*");

    m_typeError = addCaption("feedbackTypeError", "errorText", {126, 100, 324, 16},
                             QT_TRANSLATE_NOOP("frmFeedback", "反馈类型不能为空"));
    m_descriptionError = addCaption("infoError", "errorText", {126, 225, 324, 16},
                                    QT_TRANSLATE_NOOP("frmFeedback", "反馈内容不能为空"));
    m_contactError = addCaption("contactError", "errorText", {126, 292, 324, 16},
                                QT_TRANSLATE_NOOP("frmFeedback", "联系方式不能为空"));
}

void FeedbackInputPage::prepareFields()
{
    // The items start without text and carry a code as their data. `retranslateUI` names them by
    // position, 0 and 1, so a change of order here must be made there too.
    typeBox->addItem(QString(), "ISSUE");
    typeBox->addItem(QString(), "SUGGEST");
    // Adding the first item to an empty combo box selects it. Undoing that makes the user choose,
    // and lets the placeholder show.
    typeBox->setCurrentIndex(-1);

    descriptionFrame->setProperty("frame-type", "feedbackInfo");
    descriptionEdit->setProperty("textedit-type", "feedbackInfo");
    // Pasted text loses its formatting, in keeping with the plain text that the checks read.
    descriptionEdit->setAcceptRichText(false);
    // Tab moves on to the next field instead of being typed into the description.
    descriptionEdit->setTabChangesFocus(true);
    auto* layout = new QHBoxLayout(descriptionFrame);
    // Leaves 2 pixels of the frame free on each side, so the editor does not cover its edge.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(descriptionEdit);

    for (QLineEdit* edit : {contactEdit, nameEdit}) {
        edit->setProperty("edit-type", "information");
        edit->setTextMargins(12, 0, 0, 0);
    }
    logSwitch->setStateWithSize(true, logSwitch->width(), logSwitch->height());
}

void FeedbackInputPage::retranslateUI()
{
    for (const Caption& caption : m_captions)
        caption.label->setText(tr(caption.sourceText));
    typeBox->setPlaceholderText(tr("请选择反馈类型"));
    typeBox->setItemText(0, tr("问题"));
    typeBox->setItemText(1, tr("建议"));
    descriptionEdit->setPlaceholderText(tr("请描述您遇到的问题"));
    contactEdit->setPlaceholderText(tr("请留下您的手机号或邮箱"));
    nameEdit->setPlaceholderText(tr("请留下您的姓名"));
    submitButton->setText(tr("提交反馈"));
}

bool FeedbackInputPage::isComplete() const
{
    // The name is optional, as are the pictures. This condition and `showInvalidFields` must test
    // the same fields, or a form could be refused without any mark.
    return typeBox->currentIndex() >= 0 && !descriptionEdit->toPlainText().isEmpty()
           && !contactEdit->text().isEmpty();
}

void FeedbackInputPage::showInvalidFields()
{
    markType(typeBox->currentIndex() < 0);
    markDescription(descriptionEdit->toPlainText().isEmpty());
    markContact(contactEdit->text().isEmpty());
}

void FeedbackInputPage::markType(bool missing)
{
    setStyleProperty(typeBox, "error", missing);
    m_typeError->setVisible(missing);
}

void FeedbackInputPage::markDescription(bool missing)
{
    // The mark goes on the frame around the editor, not on the editor itself.
    setStyleProperty(descriptionFrame, "frame-error", missing);
    m_descriptionError->setVisible(missing);
}

void FeedbackInputPage::markContact(bool missing)
{
    // The property that carries the normal style also carries the error, so clearing must restore
    // the value that `prepareFields` set.
    setStyleProperty(contactEdit, "edit-type", missing ? "error" : "information");
    m_contactError->setVisible(missing);
}
