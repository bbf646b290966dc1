#include "ui/shell/tray_message_manager.h"

#include "core/language_manager.h"
#include "ui/common/frameless.h"
#include "ui/common/styling.h"
#include "ui/device_window/os_form.h"
#include "ui/shell/frm_tray.h"
#include "ui/shell/message_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kWidth = 250;
constexpr int kTitleHeight = 40;
constexpr int kBorder = 1;
constexpr qreal kCornerRadius = 8;

} // namespace

TrayMessageManager::TrayMessageManager(QWidget* parent)
    : QWidget(parent)
{
    makeFrameless(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    setObjectName("TrayMessageManager");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setFixedWidth(kWidth);

    auto* rows = new QWidget(this);
    rows->setObjectName("messageWidget");
    m_messageLayout = new QVBoxLayout(rows);
    m_messageLayout->setSpacing(0);
    m_messageLayout->setContentsMargins({});
    m_buttonRow = createButtonRow();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->addWidget(createTitle());
    layout->addWidget(rows);
    layout->addWidget(m_buttonRow);

    connect(m_clearButton, &QPushButton::clicked, this, &TrayMessageManager::clearMessage);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this,
            &TrayMessageManager::retranslateUI);
    retranslateUI();
}

QWidget* TrayMessageManager::createTitle()
{
    auto* title = new QWidget(this);
    title->setObjectName("titleWidget");
    title->setFixedHeight(kTitleHeight);

    auto* logo = makeLabel(title, "logoLabel", "smallLogo");
    logo->setFixedSize(24, 24);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(artwork(":/resources/icon/os_logo.png", {20, 20}));

    auto* name = makeLabel(title, "nameLabel", "trayTitle");
    name->setText("Tarnix");

    auto* layout = new QHBoxLayout(title);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(logo);
    layout->addWidget(name, 1);
    return title;
}

QWidget* TrayMessageManager::createButtonRow()
{
    auto* frame = new QFrame(this);
    frame->setObjectName("btnFrame");
    frame->setProperty("frame-type", "trayFooter");
    m_clearButton = makeButton(frame, "clearBtn", "cancelBlinking");
    m_clearButton->setMinimumHeight(25);

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addStretch();
    layout->addWidget(m_clearButton);
    return frame;
}

MessageWidget* TrayMessageManager::createRow(os_form* devicePage)
{
    auto* row = new MessageWidget(this);
    m_messageLayout->addWidget(row, 0, Qt::AlignCenter);
    row->show();

    connect(row, &MessageWidget::onMessageClicked, this, [this, row, devicePage] {
        frmTray::instance()->showDevicePage(devicePage);
        row->resetCount();
        updateMessageState();
    });
    connect(devicePage, &QObject::destroyed, this, [this, devicePage] {
        delete m_rows.take(devicePage);
        updateMessageState();
    });
    return row;
}

void TrayMessageManager::addMessage(os_form* devicePage, const QString& deviceName)
{
    if (!devicePage)
        return;
    MessageWidget*& row = m_rows[devicePage];
    if (row)
        row->addMessage();
    else
        row = createRow(devicePage);
    row->setDeviceName(deviceName);
    updateMessageState();
}

void TrayMessageManager::removeMessage(os_form* devicePage)
{
    if (MessageWidget* row = m_rows.value(devicePage)) {
        row->removeMessage();
        updateMessageState();
    }
}

void TrayMessageManager::clearMessage()
{
    for (MessageWidget* row : std::as_const(m_rows))
        row->resetCount();
    updateMessageState();
}

void TrayMessageManager::retranslateUI()
{
    m_clearButton->setText(tr("取消闪烁"));
    adjustHeight();
}

int TrayMessageManager::visibleRowCount() const
{
    return static_cast<int>(
        std::ranges::count_if(m_rows, [](const MessageWidget* row) { return row->messageCount() > 0; }));
}

void TrayMessageManager::setMessageState(bool unread)
{
    if (std::exchange(m_messageState, unread) != unread)
        emit messageStateChanged(unread);
}

void TrayMessageManager::updateMessageState()
{
    setMessageState(visibleRowCount() > 0);
    adjustHeight();
    if (!m_messageState)
        hide();
}

void TrayMessageManager::adjustHeight()
{
    setFixedHeight(kTitleHeight + visibleRowCount() * MessageWidget::kHeight
                   + m_buttonRow->sizeHint().height() + 2 * kBorder);
}

void TrayMessageManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor("#FBFBFB"));
    painter.setPen(QPen(Qt::gray, kBorder));
    painter.drawRoundedRect(QRectF(rect()).adjusted(kBorder, kBorder, -kBorder, -kBorder), kCornerRadius,
                            kCornerRadius);
}
