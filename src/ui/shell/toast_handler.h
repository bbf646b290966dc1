#pragma once

#include "device/session/notification_data.h"
#include "platform/desktop/toast.h"

#include <QPointer>

/// The toast of one device notification. Notifications are private and logs get uploaded, so nothing of a
/// notification is logged but its id.
class ToastHandler : public QObject {
    Q_OBJECT

public:
    ToastHandler(const Tarnix::NotificationData& data, QObject* parent);

    /// False when it is clear at once that nothing can be shown.
    bool showToast();
    void updateToast(const Tarnix::NotificationData& data);
    /// No signal follows.
    void hideToast();

    QString id() const { return m_notification.id; }
    bool remembersDismissal() const { return m_rememberDismissal; }
    /// Null when the device had no window, or that is gone.
    os_form* devicePage() const;
    Tarnix::NotificationData latestData() const;

signals:
    void toastClicked();
    /// The user closed the toast, or its time ran out.
    void dismissed();
    void showFailed();
    void updateFailed();

private:
    platform::ToastText text() const;

    platform::Toast m_toast;
    Tarnix::Notification m_notification;
    QString m_deviceName;
    QPointer<os_form> m_devicePage;
    bool m_rememberDismissal;
};
