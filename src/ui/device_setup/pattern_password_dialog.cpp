#include "ui/device_setup/pattern_password_dialog.h"

#include "ui/common/pattern_password_widget.h"
#include "ui/common/title_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PatternPasswordDialog::PatternPasswordDialog(QWidget* parent)
    : PasswordDialog(parent, {308, 422})
    , m_grid(new PatternPasswordWidget(frame()))
{
    setObjectName("patternPasswordDialog");
    addDropShadow(frame(), 4);
    titleBar()->miniButton->hide();
    m_grid->setObjectName("patternPassword");

    // The English countdown takes two lines.
    errorLabel()->setObjectName("label");
    errorLabel()->setAlignment(Qt::AlignCenter);
    errorLabel()->setWordWrap(true);
    errorLabel()->setFixedHeight(44);
    errorLabel()->setContentsMargins(20, 0, 20, 0);

    auto* layout = new QVBoxLayout(frame());
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(titleBar());
    layout->addWidget(errorLabel());
    layout->addWidget(m_grid);
    retranslateUI();

    connect(m_grid, &PatternPasswordWidget::inputPasswordOverSignal, this,
            &PatternPasswordDialog::acceptPassword);
}

void PatternPasswordDialog::resetPattern()
{
    m_grid->reset();
}

void PatternPasswordDialog::retranslateUI()
{
    clearPasswordError();
    setTitle(tr("请输入设备密码"));
}

void PatternPasswordDialog::setInputEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
}
