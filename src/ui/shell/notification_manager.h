#pragma once

#include "device/session/notification_data.h"
#include "ui/device_window/os_form.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class NotificationWidget;

/// Device notifications as cards of our own drawing, stacked upwards along the right edge of the primary
/// screen, one for each group of notifications. The panel is transparent, and its owner shows it.
/// It speaks to the tray as `NotificationSystem` does, which is what the main window uses.
class NotificationManager : public QWidget {
    Q_OBJECT

public:
    explicit NotificationManager(QWidget* parent = nullptr);

    void setScreenArea(const QRect& area);
    int cardWidth() const;
    int cardHeight() const;
    /// Where the card at `index` rests; the oldest has index 0.
    QPoint slotPosition(qsizetype index) const;

public slots:
    /// Shows a notification and reports it to the tray.
    void onRecvNotification(const Tarnix::NotificationData& data);
    void onRecvRemoveNotification(const QString& id);
    void onPrimaryScreenChanged(QScreen* screen);
    void onNotificationWidgetClicked(NotificationWidget* card);
    void addNotification(const Tarnix::NotificationData& data);
    void removeNotification(NotificationWidget* card);

signals:
    void addTrayMessage(os_form* devicePage, const QString& deviceName);
    void removeTrayMessage(os_form* devicePage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        NotificationWidget* card;
        QPointer<os_form> devicePage;
    };

    QList<Entry>::iterator entryOf(const NotificationWidget* card);
    Entry createCard(const Tarnix::NotificationData& data);
    int outsideX() const;
    void slideCardsIntoPlace();
    void cutToCards();

    QList<Entry> m_stack; ///< Oldest first, without the cards that are sliding out.
    QMetaObject::Connection m_screenConnection;
};
