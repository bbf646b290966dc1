#include "ui/shell/notification_system.h"

#include "core/log_text.h"
#include "ui/shell/frm_tray.h"
#include "ui/shell/toast_handler.h"

#include <QCryptographicHash>
#include <QDebug>

void NotificationSystem::addNotification(const Tarnix::NotificationData& data)
{
    qInfo() << "invoked add";
    const Tarnix::Notification& notification = data.notification;
    if (isLive(notification.id))
        m_toast->updateToast(data);
    else if (!notification.alertOnce || !wasDismissed(notification.id))
        showNew(data);
}

void NotificationSystem::updateNotification(const Tarnix::NotificationData& data)
{
    addNotification(data);
}

void NotificationSystem::removeNotification(const QString& id)
{
    if (!isLive(id))
        return;
    markRead();
    qInfo() << "Toast removed, notificationId:" << logText(id);
}

os_form* NotificationSystem::notificationPage(const QString& id)
{
    return isLive(id) ? m_toast->devicePage() : nullptr;
}

void NotificationSystem::showToast(const QString& title, const QString& message)
{
    platform::Toast::showOnce({title, message});
}

bool NotificationSystem::isLive(const QString& id) const
{
    return m_toast && m_toast->id() == id;
}

void NotificationSystem::showNew(const Tarnix::NotificationData& data)
{
    if (m_toast) {
        rememberDismissal();
        dropToast();
    }

    m_toast = new ToastHandler(data, this);
    if (!m_toast->showToast()) {
        dropToast();
        return;
    }
    connect(m_toast, &ToastHandler::dismissed, this, &NotificationSystem::onDismissed);
    connect(m_toast, &ToastHandler::toastClicked, this, &NotificationSystem::onClicked);
    connect(m_toast, &ToastHandler::showFailed, this, &NotificationSystem::markRead);
    connect(m_toast, &ToastHandler::updateFailed, this, &NotificationSystem::showAgain);
    emit addTrayMessage(data.devicePage, data.deviceName);
}

void NotificationSystem::onDismissed()
{
    rememberDismissal();
    markRead();
}

void NotificationSystem::onClicked()
{
    frmTray::instance()->showDevicePage(m_toast->devicePage());
    markRead();
}

void NotificationSystem::showAgain()
{
    const Tarnix::NotificationData data = m_toast->latestData();
    markRead();
    showNew(data);
}

namespace {

QByteArray digestOf(const QString& id)
{
    return QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

bool NotificationSystem::wasDismissed(const QString& id) const
{
    return m_dismissed.contains(digestOf(id));
}

void NotificationSystem::rememberDismissal()
{
    if (!m_toast->remembersDismissal())
        return;
    QByteArray digest = digestOf(m_toast->id());
    if (m_dismissed.contains(digest))
        return;
    if (std::ssize(m_dismissedInOrder) == kMaxRememberedDismissals) {
        m_dismissed.remove(m_dismissedInOrder.front());
        m_dismissedInOrder.pop_front();
    }
    m_dismissed.insert(digest);
    m_dismissedInOrder.push_back(std::move(digest));
}

void NotificationSystem::markRead()
{
    os_form* devicePage = m_toast->devicePage();
    dropToast();
    emit removeTrayMessage(devicePage);
}

void NotificationSystem::dropToast()
{
    m_toast->hideToast();
    std::exchange(m_toast, nullptr)->deleteLater();
}
