#include "ui/shell/notification_manager.h"

#include "platform/desktop/window_system.h"
#include "ui/shell/notification_widget.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

namespace {

constexpr double kPanelShareOfWidth = 0.3;
constexpr int kCardsPerScreenHeight = 8;
constexpr int kSpacing = 6;
constexpr int kSlideInMs = 260;
constexpr int kSlideOutMs = 220;

void stopSliding(QWidget* card)
{
    qDeleteAll(card->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly));
}

QPropertyAnimation* slide(QWidget* card, QPoint target, int durationMs, QEasingCurve::Type easing)
{
    stopSliding(card);
    auto* animation = new QPropertyAnimation(card, "pos", card);
    animation->setDuration(durationMs);
    animation->setEasingCurve(easing);
    animation->setEndValue(target);
    animation->start();
    return animation;
}

QRegion roundedShape(const NotificationWidget& card)
{
    QPainterPath outline;
    outline.addRoundedRect(card.geometry(), card.cornerRadius(), card.cornerRadius());
    return outline.toFillPolygon().toPolygon();
}

} // namespace

NotificationManager::NotificationManager(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this,
            &NotificationManager::onPrimaryScreenChanged);
    onPrimaryScreenChanged(QGuiApplication::primaryScreen());
    cutToCards();
}

void NotificationManager::onPrimaryScreenChanged(QScreen* screen)
{
    disconnect(m_screenConnection);
    if (!screen)
        return;
    m_screenConnection
        = connect(screen, &QScreen::availableGeometryChanged, this, &NotificationManager::setScreenArea);
    setScreenArea(screen->availableGeometry());
}

void NotificationManager::setScreenArea(const QRect& area)
{
    setFixedSize(static_cast<int>(area.width() * kPanelShareOfWidth), area.height());
    move(area.x() + area.width() - width(), area.y());
    for (qsizetype index = 0; index < m_stack.size(); ++index) {
        NotificationWidget* card = m_stack[index].card;
        stopSliding(card);
        card->setFixedSize(cardWidth(), cardHeight());
        card->move(slotPosition(index));
    }
}

int NotificationManager::cardWidth() const
{
    return width() - 2 * kSpacing;
}

int NotificationManager::cardHeight() const
{
    return height() / kCardsPerScreenHeight;
}

QPoint NotificationManager::slotPosition(qsizetype index) const
{
    const auto slotsFromBottom = static_cast<int>(m_stack.size() - index);
    return {kSpacing, height() - slotsFromBottom * (cardHeight() + kSpacing)};
}

int NotificationManager::outsideX() const
{
    return width() + 2 * kSpacing;
}

void NotificationManager::onRecvNotification(const Tarnix::NotificationData& data)
{
    addNotification(data);
    emit addTrayMessage(data.devicePage, data.deviceName);
}

void NotificationManager::onRecvRemoveNotification(const QString& id)
{
    const auto entry
        = std::ranges::find(m_stack, id, [](const Entry& each) { return each.card->notificationId(); });
    if (entry == m_stack.end())
        return;
    const Entry withdrawn = *entry;
    emit removeTrayMessage(withdrawn.devicePage);
    removeNotification(withdrawn.card);
}

void NotificationManager::onNotificationWidgetClicked(NotificationWidget* card)
{
    const auto entry = entryOf(card);
    if (entry == m_stack.end())
        return;
    os_form* devicePage = entry->devicePage;
    removeNotification(card);
    if (devicePage)
        devicePage->showWindow();
}

void NotificationManager::addNotification(const Tarnix::NotificationData& data)
{
    const auto sameGroup = std::ranges::find(m_stack, data.notification.groupKey,
                                             [](const Entry& each) { return each.card->groupKey(); });
    if (sameGroup == m_stack.end()) {
        m_stack.append(createCard(data));
    } else {
        sameGroup->card->updateNotification(data.notification);
        std::rotate(sameGroup, std::next(sameGroup), m_stack.end());
    }
    m_stack.last().card->raise();
    slideCardsIntoPlace();
}

void NotificationManager::removeNotification(NotificationWidget* card)
{
    const auto entry = entryOf(card);
    if (entry == m_stack.end())
        return;
    m_stack.erase(entry);
    slideCardsIntoPlace();

    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(slide(card, {outsideX(), card->y()}, kSlideOutMs, QEasingCurve::InCubic),
            &QAbstractAnimation::finished, card, &QObject::deleteLater);
}

QList<NotificationManager::Entry>::iterator NotificationManager::entryOf(const NotificationWidget* card)
{
    return std::ranges::find(m_stack, card, &Entry::card);
}

NotificationManager::Entry NotificationManager::createCard(const Tarnix::NotificationData& data)
{
    auto* card = new NotificationWidget({cardWidth(), cardHeight()}, this);
    card->initNotification(data.notification, data.deviceName);
    card->move(outsideX(), height() - cardHeight() - kSpacing);
    card->installEventFilter(this);
    card->show();
    connect(card, &NotificationWidget::onMessageClicked, this,
            &NotificationManager::onNotificationWidgetClicked);
    connect(card, &NotificationWidget::deleteTimerTimeOut, this, &NotificationManager::removeNotification);
    return {card, data.devicePage};
}

void NotificationManager::slideCardsIntoPlace()
{
    for (qsizetype index = 0; index < m_stack.size(); ++index)
        slide(m_stack[index].card, slotPosition(index), kSlideInMs, QEasingCurve::OutCubic);
}

bool NotificationManager::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        cutToCards();
    return false;
}

/// The empty part of the panel would take the desktop's clicks, and be black without a compositor.
void NotificationManager::cutToCards()
{
    const bool translucent = platform::canShowTranslucentWindows();
    QRegion shape(-1, -1, 1, 1); // to Qt, an empty mask means the whole window
    for (const auto* card : findChildren<NotificationWidget*>())
        shape += translucent ? QRegion(card->geometry()) : roundedShape(*card);
    setMask(shape);
}
