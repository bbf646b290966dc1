/*
 * Builds notification data that points at a real device window, with fixed source and title, so
 * that a test varies just the id and the text.
 */
#pragma once

#include "core/config_manager.h"
#include "device/session/notification_data.h"
#include "ui/device_window/os_form.h"

#include <memory>

/// A device with a window, as the source of notifications.
struct NotifyingDevice {
    explicit NotifyingDevice(const QString& deviceName = "Pocket")
        : name(deviceName)
    {
    }

    Tarnix::NotificationData post(const QString& id, const QString& text = "Lunch?") const
    {
        Tarnix::NotificationData data{{}, window.get(), name};
        data.notification.id = id;
        // The id doubles as the group key, so different ids share no group unless a test changes
        // the key.
        data.notification.groupKey = id;
        data.notification.sourceName = "Chat";
        data.notification.content.title = "Alice";
        data.notification.content.text = text;
        return data;
    }

    Tarnix::NotificationData postOnce(const QString& id) const
    {
        Tarnix::NotificationData data = post(id);
        data.notification.alertOnce = true;
        return data;
    }

    QString name;
    ConfigManager config{name};
    // Declared last: it is built with a pointer to config and is destroyed before it.
    std::unique_ptr<os_form> window = std::make_unique<os_form>(&config);
};
