/*
 * Lays out a title, an icon, a message and up to two buttons at fixed places on a frame, and maps
 * the buttons to the dialog's result. The confirm button accepts; the cancel button and the
 * application's noticeHide signal reject. The caller supplies title and message after
 * construction, while the button texts follow the language.
 */
#include "ui/common/nm_dialog.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/styling.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Gives an empty path for NoIcon and for kinds outside the enum.
QString iconPath(int kind)
{
    switch (kind) {
    case NmDialog::Information:
        return ":/resources/icon/dialoginfo.png";
    case NmDialog::Caution:
        return ":/resources/icon/dialogwarning.png";
    case NmDialog::Warning:
        return ":/resources/icon/warning.png";
    default:
        return {};
    }
}

} // namespace

NmDialog::NmDialog(QWidget* parent, int iconKind, int cancelFlag)
    : FramelessDialog(parent)
{
    setObjectName("NmDialog");
    setProperty("type", "Form");
    QFrame* frame = addDialogFrame({498, 268});

    m_title = makeLabel(frame, "dialogTitle", "title", {30, 19, 261, 31});
    m_title->setText("Title");
    takeTitleFrom(m_title);
    m_message = makeLabel(frame, "textLabel", "devinfo", {130, 80, 331, 101});
    m_message->setText("Nont Text");

    QLabel* icon = makeLabel(frame, "iconLabel", {}, {40, 90, 71, 71});
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(artwork(iconPath(iconKind), icon->size()));

    m_cancelButton = makeButton(frame, "cancelButton", "cancel", {260, 200, 91, 31});
    // A hidden cancel button leaves its place empty; the confirm button stays at x = 360 either
    // way.
    m_cancelButton->setVisible(cancelFlag == WithCancel);
    m_confirmButton = makeButton(frame, "confirmButton", "confirm", {360, 200, 91, 31});
    // No control takes the keyboard, so Enter reaches the dialog, which presses this button, as in the close
    // question.
    m_confirmButton->setDefault(true);
    // Both buttons must exist by now, since retranslateUI sets their texts through the members.
    retranslateUI();

    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &NmDialog::retranslateUI);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
}

void NmDialog::setTitleText(const QString& text)
{
    m_title->setText(text);
}

void NmDialog::setContentText(const QString& text)
{
    m_message->setText(text);
}

void NmDialog::setWordWrap(bool wrap)
{
    m_message->setWordWrap(wrap);
}

// Title and message are not touched on a language change; they stay as the caller gave them.
void NmDialog::retranslateUI()
{
    m_cancelButton->setText(tr("取消"));
    m_confirmButton->setText(tr("确定"));
}
