#include "ui/shell/notification_widget.h"

#include "binder/notification.h"
#include "ui/common/styling.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

constexpr auto kLifetime = 15s;
constexpr Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;

} // namespace

NotificationWidget::NotificationWidget(QSize size, QWidget* parent)
    : QWidget(parent)
    , m_expiryTimer(new QTimer(this))
    , m_deviceNameLabel(makeLabel(this, "deviceNameLabel", "boldTitle"))
    , m_sourceLabel(makeLabel(this, "sourceLabel", "title"))
    , m_titleLabel(makeLabel(this, "titleLabel", "title"))
    , m_textLabel(makeLabel(this, "textLabel", "mark"))
{
    setFixedSize(size);
    buildLayout();
    m_expiryTimer->setInterval(kLifetime);
    connect(m_expiryTimer, &QTimer::timeout, this, &NotificationWidget::expire);
}

QHBoxLayout* NotificationWidget::createHeader()
{
    QLabel* logo = makeLabel(this, "logoLabel", "smallLogo");
    logo->setFixedSize(24, 24);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(artwork(":/resources/icon/os_logo.png", {20, 20}));

    auto* closeButton = makeButton(this, "dismissButton", {});
    closeButton->setIcon(QIcon(":/resources/icon/close_icon.png"));
    closeButton->setIconSize({8, 8});
    closeButton->setFixedSize(18, 18);
    connect(closeButton, &QPushButton::clicked, this, &NotificationWidget::expire);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(logo, 0, kTopLeft);
    header->addWidget(m_deviceNameLabel, 1, kTopLeft);
    header->addWidget(closeButton, 0, Qt::AlignTop);
    return header;
}

void NotificationWidget::buildLayout()
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_sourceLabel, 0, kTopLeft);
    titleRow->addWidget(m_titleLabel, 1, kTopLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(0);
    layout->addLayout(createHeader());
    layout->addSpacing(12);
    layout->addLayout(titleRow);
    layout->addSpacing(4);
    layout->addWidget(m_textLabel, 1, kTopLeft);
}

void NotificationWidget::initNotification(const Tarnix::Notification& notification, const QString& deviceName)
{
    m_deviceNameLabel->setText(deviceName);
    updateNotification(notification);
}

void NotificationWidget::updateNotification(const Tarnix::Notification& notification)
{
    m_notificationId = notification.id;
    m_groupKey = notification.groupKey;
    m_sourceLabel->setText(QStringLiteral("[%1]").arg(notification.sourceName));
    m_titleLabel->setText(notification.content.title);
    m_textLabel->setText(notification.content.text);
    m_expiryTimer->start();
}

void NotificationWidget::expire()
{
    m_expiryTimer->stop();
    emit deleteTimerTimeOut(this);
}

bool NotificationWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovered = event->type() == QEvent::Enter;
        update();
    }
    return QWidget::event(event);
}

void NotificationWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit onMessageClicked(this);
    QWidget::mousePressEvent(event);
}

void NotificationWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(m_hovered ? "#F5F5F5" : "#FFFFFF"));
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawRoundedRect(rect(), cornerRadius(), cornerRadius());
}
