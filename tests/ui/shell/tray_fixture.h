/*
 * Connects the tray singleton to a new NotificationSystem and offers ways to look at the result
 * from outside. Toasts announce messages by signal, the tray counts them, and the list shows one
 * row for each window with unread messages. Rows are read from the widgets, toasts from the server
 * through dunstctl.
 */
#pragma once

#include "support/support.h"
#include "ui/common/styling.h"
#include "ui/shell/frm_tray.h"
#include "ui/shell/message_widget.h"
#include "ui/shell/notification_system.h"
#include "ui/shell/notifying_device.h"
#include "ui/shell/tray_message_manager.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>

/// The tray and the toasts, wired as the main window wires them.
class TrayFixture : public testing::Test {
protected:
    TrayFixture()
    {
        tray.setMainWidget(&mainWindow);
        tray.setTrayIcon(applicationIcon());
        tray.setVisible(true);
        tray.setNotificationSystem(toasts.get());
        QObject::connect(toasts.get(), &NotificationSystem::addTrayMessage, &tray, &frmTray::addTrayMessage);
        QObject::connect(toasts.get(), &NotificationSystem::removeTrayMessage, &tray,
                         &frmTray::removeTrayMessage);
    }

    // Looks widgets up by class name, which also reaches Qt's internal ones. A subclass matches
    // too, and the first match wins.
    static QWidget* window(const char* className)
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto found
            = std::ranges::find_if(windows, [&](QWidget* each) { return each->inherits(className); });
        return found == windows.end() ? nullptr : *found;
    }

    /// Such as "Pocket:2", for each row that would be visible.
    QStringList rows() const
    {
        QStringList texts;
        for (const MessageWidget* row : list.findChildren<MessageWidget*>()) {
            // isHidden asks about the row itself; isVisible would also be false whenever the whole
            // list is closed.
            if (!row->isHidden())
                texts << QString("%1:%2").arg(row->deviceName()).arg(row->messageCount());
        }
        return texts;
    }

    static int toastsOnScreen() { return run("dunstctl", {"count", "displayed"}).output.trimmed().toInt(); }

    /// Title and body of the toast that was dismissed last.
    static QStringList lastDismissed()
    {
        // The newest entry comes first, and missing entries end up as empty strings.
        const QJsonValue toast = QJsonDocument::fromJson(run("dunstctl", {"history"}).output)["data"][0][0];
        return {toast["summary"]["data"].toString(), toast["body"]["data"].toString()};
    }

    LogCapture log;
    QWidget mainWindow;
    frmTray& tray = *frmTray::instance();
    // Has to follow tray, since the list is looked for among the windows that exist by then, and
    // it must be found.
    TrayMessageManager& list = *static_cast<TrayMessageManager*>(window("TrayMessageManager"));
    std::unique_ptr<NotificationSystem> toasts = std::make_unique<NotificationSystem>();
    NotifyingDevice device;
};
