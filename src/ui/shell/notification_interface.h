#pragma once

#include <QObject>

class os_form;

namespace Tarnix {
struct NotificationData;
}

/// Presents the notifications that devices post and withdraw.
class NotificationInterface : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void addNotification(const Tarnix::NotificationData& data) = 0;
    virtual void removeNotification(const QString& id) = 0;
    virtual void updateNotification(const Tarnix::NotificationData& data) = 0;
    /// The window of the device whose notification `id` is being presented; null when there is none.
    virtual os_form* notificationPage(const QString& id) = 0;
};
