#pragma once

#include "ui/device_window/os_form.h"
#include "ui/shell/notification_interface.h"

#include <QByteArray>
#include <QSet>

#include <deque>

class ToastHandler;

/// Shows device notifications as desktop toasts and reports them to the tray's message list.
/// One is on the screen at a time: a new one displaces the last, which stays counted as unread.
/// GUI thread only.
class NotificationSystem : public NotificationInterface {
    Q_OBJECT

public:
    /// The stick names its notifications as it likes, so what is remembered of them is bounded: a digest of
    /// each id, and of the oldest dismissals none beyond this many.
    static constexpr qsizetype kMaxRememberedDismissals = 128;

    using NotificationInterface::NotificationInterface;

    void addNotification(const Tarnix::NotificationData& data) override;
    void removeNotification(const QString& id) override;
    void updateNotification(const Tarnix::NotificationData& data) override;
    os_form* notificationPage(const QString& id) override;

    /// A toast of the application's own, which is neither counted nor displaced.
    void showToast(const QString& title, const QString& message);

signals:
    void addTrayMessage(os_form* devicePage, const QString& deviceName);
    void removeTrayMessage(os_form* devicePage);

private:
    bool isLive(const QString& id) const;
    void showNew(const Tarnix::NotificationData& data);
    void onDismissed();
    void onClicked();
    void showAgain();
    void rememberDismissal();
    /// Drops the live toast and takes it off the tray's count.
    void markRead();
    void dropToast();

    bool wasDismissed(const QString& id) const;

    ToastHandler* m_toast = nullptr;           ///< The live toast, a child of this object.
    QSet<QByteArray> m_dismissed;              ///< Digests of notifications that alert only once, and have.
    std::deque<QByteArray> m_dismissedInOrder; ///< The same, oldest first.
};
