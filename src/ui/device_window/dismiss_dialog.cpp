#include "ui/device_window/dismiss_dialog.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "ui/common/close_choice.h"
#include "ui/common/styling.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr QColor kOutline(0xE5, 0xE7, 0xEB);
constexpr qreal kCornerRadius = 12;
constexpr QSize kSize(472, 252);
constexpr int kNarrowestWidth = 400;
// At the full width. A dialog narrowed to fit a small screen keeps these as far from its right edge.
constexpr QRect kCloseButtonArea(438, 18, 16, 16);
constexpr QRect kTrayOptionArea(148, 84, 220, 24);
constexpr QRect kCloseOptionArea(148, 118, 220, 24);
constexpr QRect kCancelButtonArea(304, 204, 72, 32);
constexpr QRect kConfirmButtonArea(382, 204, 72, 32);

template <typename Option>
Option* makeOption(QWidget* parent, const char* objectName, const QRect& geometry)
{
    auto* option = new Option(parent);
    option->setObjectName(objectName);
    option->setGeometry(geometry);
    option->setCursor(Qt::PointingHandCursor);
    option->setFocusPolicy(Qt::NoFocus);
    return option;
}

} // namespace

DismissDialog::DismissDialog(bool closeType, bool deviceWindow, QWidget* parent)
    : FramelessDialog(parent)
    , m_titleLabel(makeLabel(this, "titleLabel", "boldTitle", {24, 24, 120, 24}))
    , m_closeButton(makeButton(this, "closeButton", {}, kCloseButtonArea))
    , m_trayRadio(makeOption<QRadioButton>(this, "trayRadio", kTrayOptionArea))
    , m_closeRadio(makeOption<QRadioButton>(this, "closeRadio", kCloseOptionArea))
    , m_noRemindBox(makeOption<QCheckBox>(this, "noRemindBox", {24, 212, 220, 24}))
    , m_cancelButton(makeButton(this, "cancelButton", "cancel", kCancelButtonArea))
    , m_confirmButton(makeButton(this, "confirmButton", "confirm", kConfirmButtonArea))
    , m_closeChoice(closeType)
    , m_deviceWindow(deviceWindow)
{
    takeTitleFrom(m_titleLabel);
    setFixedSize(kSize);
    allowNarrowing(kNarrowestWidth);
    setModal(true);
    m_trayRadio->setProperty("radio", "dismiss");
    m_closeRadio->setProperty("radio", "dismiss");
    (closeType ? m_closeRadio : m_trayRadio)->setChecked(true);
    // No control takes the keyboard, so Enter reaches the dialog, which presses this button.
    m_confirmButton->setDefault(true);
    retranslateUI();

    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &DismissDialog::confirmBtnClicked);
    connect(&AppSignals::instance(), &AppSignals::noticeHide, this, &QDialog::reject);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &DismissDialog::retranslateUI);
}

void DismissDialog::confirmBtnClicked()
{
    m_closeChoice = !m_trayRadio->isChecked();
    m_noRemind = m_noRemindBox->isChecked();
    accept();
}

void DismissDialog::retranslateUI()
{
    m_titleLabel->setText(tr("关闭提示"));
    m_trayRadio->setText(keepRunningChoice());
    m_closeRadio->setText(m_deviceWindow ? tr("直接关闭") : tr("退出Tarnix"));
    m_noRemindBox->setText(tr("不再提醒"));
    m_cancelButton->setText(tr("取消"));
    m_confirmButton->setText(tr("确定"));
}

void DismissDialog::resizeEvent(QResizeEvent* event)
{
    const QPoint narrowedBy(kSize.width() - width(), 0);
    m_closeButton->move(kCloseButtonArea.topLeft() - narrowedBy);
    m_trayRadio->move(kTrayOptionArea.topLeft() - narrowedBy);
    m_closeRadio->move(kCloseOptionArea.topLeft() - narrowedBy);
    m_cancelButton->move(kCancelButtonArea.topLeft() - narrowedBy);
    m_confirmButton->move(kConfirmButtonArea.topLeft() - narrowedBy);
    FramelessDialog::resizeEvent(event);
}

void DismissDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kOutline);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
}
