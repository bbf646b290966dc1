#include "ui/common/text_confirm_dialog.h"

#include "ui/common/paragraph.h"
#include "ui/common/styling.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>

namespace {

constexpr int kDialogWidth = 472;
constexpr int kMessageWidth = 408;
constexpr int kMessagePadding = 42;
constexpr int kMessagePixelSize = 14;
constexpr QPoint kMessageOffset(32, 10);

QHBoxLayout* addRow(QWidget* parent, const QString& objectName)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    return new QHBoxLayout(frame);
}

} // namespace

TextConfirmDialog::TextConfirmDialog(const QString& title, const QString& message, QWidget* parent)
    : FramelessDialog(parent)
    , m_message(new QTextDocument(this))
    , m_messageArea(new QWidget(this))
{
    setObjectName("TextConfirmDialog");
    setCard({.fill = Qt::white, .radius = 12, .inset = 0.5});

    setParagraph(*m_message, message.simplified(), kMessagePixelSize, QColor(0x66, 0x66, 0x66));
    m_message->setDocumentMargin(0);
    m_message->setTextWidth(kMessageWidth);
    m_messageArea->setObjectName("infoLabel");
    m_messageArea->setFixedHeight(int(m_message->size().height()) + kMessagePadding);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(createTitleRow(title));
    layout->addWidget(m_messageArea);
    layout->addWidget(createButtonRow());

    setFixedWidth(kDialogWidth);
    adjustSize();
}

QWidget* TextConfirmDialog::createTitleRow(const QString& title)
{
    QHBoxLayout* row = addRow(this, "titleFrame");
    row->setContentsMargins(kMessageOffset.x(), 24, 9, 9);
    QLabel* label = makeLabel(row->parentWidget(), "titleLabel", "confirmDialogTitle");
    label->setText(title);
    takeTitleFrom(label);
    row->addWidget(label);
    return row->parentWidget();
}

QWidget* TextConfirmDialog::createButtonRow()
{
    QHBoxLayout* row = addRow(this, "buttonFrame");
    row->setSpacing(12);
    row->setContentsMargins(9, 9, 24, 20);
    row->addStretch();

    const auto addButton = [&](const QString& name, const QString& type, const QString& text, auto action) {
        QPushButton* button = makeButton(row->parentWidget(), name, type);
        button->setText(text);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFixedHeight(32);
        button->setStyleSheet("padding-left: 18px; padding-right: 18px;");
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
    };
    addButton("cancelBtn", "cancel", tr("取消"), &QDialog::reject);
    addButton("confirmBtn", "confirm", tr("确定"), &QDialog::accept);
    return row->parentWidget();
}

void TextConfirmDialog::paintEvent(QPaintEvent* event)
{
    FramelessDialog::paintEvent(event);
    QPainter painter(this);
    painter.translate(m_messageArea->pos() + kMessageOffset);
    m_message->drawContents(&painter);
}
