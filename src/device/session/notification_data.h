#pragma once

#include "binder/notification.h"

#include <QPointer>
#include <QString>

class os_form;

namespace Tarnix {

/// A device's notification on its way to the desktop.
struct NotificationData {
    Notification notification;
    QPointer<os_form> devicePage; ///< null while the device has no window
    QString deviceName;
};

} // namespace Tarnix
