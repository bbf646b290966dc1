#pragma once

#include <QList>
#include <QWidget>

class DeviceCard;
class QVBoxLayout;

/// The list of device cards: new devices first, then attached ones, then the rest.
class DeviceCardContainer : public QWidget {
    Q_OBJECT

public:
    explicit DeviceCardContainer(QWidget* parent = nullptr);

    /// Takes ownership.
    void addCard(DeviceCard* card);
    void removeCard(DeviceCard* card);
    DeviceCard* findCard(const QString& serialNumber) const;
    void sortCards();
    /// In display order.
    const QList<DeviceCard*>& cards() const { return m_cards; }

public slots:
    void onDeviceDeleted(const QString& serialNumber);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<DeviceCard*> m_cards;
};
