#pragma once

#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Tarnix {
class Notification;
}

/// One card of the notification stack. It asks to be removed some time after it was last filled.
class NotificationWidget : public QWidget {
    Q_OBJECT

public:
    explicit NotificationWidget(QSize size, QWidget* parent = nullptr);

    void initNotification(const Tarnix::Notification& notification, const QString& deviceName);
    void updateNotification(const Tarnix::Notification& notification);
    void expire();

    QString notificationId() const { return m_notificationId; }
    QString groupKey() const { return m_groupKey; }
    int cornerRadius() const { return qMin(width(), height()) / 10; }

signals:
    void onMessageClicked(NotificationWidget* card);
    void deleteTimerTimeOut(NotificationWidget* card);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* createHeader();
    void buildLayout();

    QString m_notificationId;
    QString m_groupKey;
    bool m_hovered = false;
    QTimer* m_expiryTimer;
    QLabel* m_deviceNameLabel;
    QLabel* m_sourceLabel;
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
};
