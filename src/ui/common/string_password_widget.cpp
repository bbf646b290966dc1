#include "ui/common/string_password_widget.h"

#include "core/language_manager.h"
#include "ui/common/secret_line_edit.h"
#include "ui/common/styling.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMinLength = 4;
constexpr int kMaxLength = 16;

} // namespace

StringPasswordWidget::StringPasswordWidget(QWidget* parent)
    : QWidget(parent)
    , m_field(new SecretLineEdit(this))
    , m_confirmButton(makeButton(this, "confirmButton", "confirm"))
{
    setAttribute(Qt::WA_StyledBackground);
    setFocusProxy(m_field);

    m_field->setFixedSize(330, 36);
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(kMaxLength);
    m_confirmButton->setFixedSize(174, 48);
    m_confirmButton->setFocusPolicy(Qt::StrongFocus);
    retranslateUI();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(54);
    layout->addWidget(m_field, 0, Qt::AlignHCenter);
    layout->addWidget(m_confirmButton, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_confirmButton, &QPushButton::clicked, this, &StringPasswordWidget::onConfirmBtnClicked);
    connect(m_field, &QLineEdit::returnPressed, this, &StringPasswordWidget::onConfirmBtnClicked);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &StringPasswordWidget::retranslateUI);
}

void StringPasswordWidget::wipe()
{
    m_field->wipe();
}

void StringPasswordWidget::clear()
{
    wipe();
    // Queued, because the owner shows or enables the widget only after clearing it.
    QMetaObject::invokeMethod(
        m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void StringPasswordWidget::onConfirmBtnClicked()
{
    if (m_field->text().size() < kMinLength)
        clear();
    else
        emit inputPasswordOverSignal(m_field->secret());
}

void StringPasswordWidget::retranslateUI()
{
    m_confirmButton->setText(tr("确定"));
}
