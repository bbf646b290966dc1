/*
 * Keeps the device cards in a list and mirrors that list's order in a vertical layout. Adding a
 * card or a change of a card's state runs sortCards(), which reorders the list first and then the
 * layout.
 */
#include "ui/main_window/device_card_container.h"

#include "ui/main_window/device_card.h"

#include <QDebug>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

DeviceCardContainer::DeviceCardContainer(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setSpacing(12);
    m_layout->setContentsMargins(18, 10, 18, 0);
    // This stretch stays behind the cards, as sortCards() inserts them from index 0, and pushes
    // them to the top.
    m_layout->addStretch();
}

void DeviceCardContainer::addCard(DeviceCard* card)
{
    if (!card) {
        qWarning() << "null device card";
        return;
    }
    m_cards.append(card);
    connect(card, &DeviceCard::deviceStateChanged, this, &DeviceCardContainer::sortCards);
    sortCards();
}

void DeviceCardContainer::removeCard(DeviceCard* card)
{
    // An unknown serial number ends here too: findCard() returns null, which addCard() never lets
    // into the list.
    if (!m_cards.removeOne(card))
        return;
    m_layout->removeWidget(card);
    card->hide();
    // Deletion waits for the event loop, so a signal handler of the card that is still running can
    // finish.
    card->deleteLater();
}

DeviceCard* DeviceCardContainer::findCard(const QString& serialNumber) const
{
    const auto card = std::ranges::find(m_cards, serialNumber, &DeviceCard::serialNumber);
    return card == m_cards.end() ? nullptr : *card;
}

void DeviceCardContainer::sortCards()
{
    // Higher states come first, and equal ones keep their order: A0, B2, C1, D2 becomes B2, D2,
    // C1, A0.
    std::ranges::stable_sort(m_cards, std::greater(), &DeviceCard::state);
    int position = 0;
    for (DeviceCard* card : std::as_const(m_cards)) {
        m_layout->removeWidget(card);
        m_layout->insertWidget(position++, card);
    }
}

void DeviceCardContainer::onDeviceDeleted(const QString& serialNumber)
{
    qInfo() << "remove device card";
    removeCard(findCard(serialNumber));
}

void DeviceCardContainer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor("#FBFBFB"));
}
