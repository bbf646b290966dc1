#include "ui/shell/toast_handler.h"

#include "core/log_text.h"
#include "ui/device_window/os_form.h"

#include <QDebug>

using platform::Toast;

ToastHandler::ToastHandler(const Tarnix::NotificationData& data, QObject* parent)
    : QObject(parent)
    , m_notification(data.notification)
    , m_deviceName(data.deviceName)
    , m_devicePage(data.devicePage)
    , m_rememberDismissal(data.notification.alertOnce)
{
    connect(&m_toast, &Toast::activated, this, &ToastHandler::toastClicked);
    connect(&m_toast, &Toast::shown, this,
            [this] { qInfo() << "Toast shown, notificationId:" << logText(id()); });
    connect(&m_toast, &Toast::updated, this,
            [this] { qInfo() << "Toast updated, notificationId:" << logText(id()); });
    connect(&m_toast, &Toast::dismissed, this, [this](Toast::DismissReason reason) {
        qInfo() << "Toast dismissed, reason:" << static_cast<int>(reason);
        emit dismissed();
    });
    connect(&m_toast, &Toast::showFailed, this, [this](const QString& error) {
        qWarning() << "Toast failed to display" << error;
        emit showFailed();
    });
    connect(&m_toast, &Toast::updateFailed, this, [this] {
        qWarning() << "UpdateWithTagAndGroup failed, fallback to hide+show";
        emit updateFailed();
    });
}

bool ToastHandler::showToast()
{
    if (m_toast.show(text()))
        return true;
    qWarning() << "toast Show failed: no desktop session";
    return false;
}

void ToastHandler::updateToast(const Tarnix::NotificationData& data)
{
    m_notification = data.notification;
    m_deviceName = data.deviceName;
    m_toast.update(text());
}

void ToastHandler::hideToast()
{
    m_toast.hide();
}

os_form* ToastHandler::devicePage() const
{
    return m_devicePage;
}

Tarnix::NotificationData ToastHandler::latestData() const
{
    return {m_notification, devicePage(), m_deviceName};
}

platform::ToastText ToastHandler::text() const
{
    const QString& source = m_notification.sourceName;
    const Tarnix::DisplayContent& content = m_notification.content;
    QString body = source.isEmpty() ? content.title : source + " - " + content.title;
    if (!content.text.isEmpty())
        body += '\n' + content.text;
    return {m_deviceName.isEmpty() ? source : m_deviceName, body};
}
