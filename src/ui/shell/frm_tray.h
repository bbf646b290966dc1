#pragma once

#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class NotificationSystem;
class os_form;
class QAction;
class QMenu;
class TrayHover;
class TrayIcon;
class TrayMessageManager;

Q_MOC_INCLUDE("ui/device_window/os_form.h")

/// The application's place in the system tray: the icon, its menu, the list of unread messages, and the one
/// way out of the program. GUI thread only; folders below reach it through `AppSignals`.
class frmTray : public QObject {
    Q_OBJECT

public:
    /// Created on first use, and destroyed just before the application object.
    static frmTray* instance();

    void setNotificationSystem(NotificationSystem* backend);
    /// False on a desktop without a tray, where a hidden window could never be brought back.
    bool isAvailable() const;
    /// Brings a device's window to the front, or the main window when that is null or closed.
    void showDevicePage(os_form* devicePage);

public slots:
    void setMainWidget(QWidget* window);
    void showWidget();
    void showNotification(const QString& title, const QString& message);
    void setTrayIcon(const QIcon& picture);
    void setVisible(bool visible);
    void setActionText();
    /// Leaves the tray, announces `noticeHide`, and quits once every device has shut down.
    void closeApp();
    void addTrayMessage(os_form* devicePage, const QString& deviceName);
    void removeTrayMessage(os_form* devicePage);
    void iconShow(QSystemTrayIcon::ActivationReason reason);

signals:
    /// The application is exiting: windows hide, dialogs close and waits end.
    void noticeHide();

private:
    frmTray();
    ~frmTray() override;

    void shutdownTray();

    std::unique_ptr<TrayMessageManager> m_messageList;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayIcon> m_icon;
    std::unique_ptr<TrayHover> m_hover;
    QAction* m_messagesAction; ///< Only where hovering the icon cannot open the list.
    QAction* m_showMainAction;
    QAction* m_exitAction;
    QPointer<QWidget> m_mainWindow;
    QPointer<NotificationSystem> m_notificationSystem;
    bool m_closing = false;
};
