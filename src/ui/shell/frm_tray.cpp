/*
 * Runs the tray icon with its menu, its unread messages and the orderly exit of the program.
 * Message state flows from `m_messageList` to the blinking icon and, where the icon's place is
 * unknown, to a menu entry. Through `AppSignals` it tells the rest of the program whether the tray
 * is available and where the main window is, and receives requests for notifications. Once
 * `shutdownTray` has set `m_closing`, the icon stays hidden and new messages are refused.
 */
#include "ui/shell/frm_tray.h"

#include "core/app_signals.h"
#include "core/language_manager.h"
#include "device/session/tarnix_device_manage.h"
#include "platform/desktop/foreground.h"
#include "ui/device_window/os_form.h"
#include "ui/shell/notification_system.h"
#include "ui/shell/tray_hover.h"
#include "ui/shell/tray_icon.h"
#include "ui/shell/tray_message_manager.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWindow>

// Created on the first call, which needs an existing application because of the menu. The post
// routine deletes it while the application object is being destroyed, rather than leaving it to
// the end of the process.
frmTray* frmTray::instance()
{
    static frmTray* tray = nullptr;
    if (!tray) {
        tray = new frmTray;
        qAddPostRoutine([] { delete std::exchange(tray, nullptr); });
    }
    return tray;
}

// The actions are created by `m_menu`, so it must be declared before them. Their order here is
// their order in the menu.
frmTray::frmTray()
    : m_messageList(std::make_unique<TrayMessageManager>())
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<TrayIcon>())
    , m_messagesAction(m_menu->addAction(QString()))
    , m_showMainAction(m_menu->addAction(QString(), this, &frmTray::showWidget))
    , m_exitAction(m_menu->addAction(QString(), this, &frmTray::closeApp))
{
    setActionText();
    m_menu->setObjectName("trayMenu");
    m_icon->setContextMenu(m_menu.get());
    m_hover = std::make_unique<TrayHover>(*m_icon, *m_messageList);
    m_messagesAction->setVisible(false);
    connect(m_messagesAction, &QAction::triggered, this, [this] {
        // `shutdownTray` destroys `m_hover` while these connections remain, hence the test here
        // and in the message handler below.
        if (m_hover)
            m_hover->openOnRequest(TrayHover::Place::InPanelCorner);
    });

    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &frmTray::iconShow);
    connect(m_messageList.get(), &TrayMessageManager::messageStateChanged, m_icon.get(),
            &TrayIcon::setBlinking);
    connect(m_messageList.get(), &TrayMessageManager::messageStateChanged, this, [this](bool unread) {
        // The entry is a substitute for hovering: it appears when there are unread messages and
        // the icon's place is not known.
        m_messagesAction->setVisible(unread && m_hover && !m_hover->knowsIconPlace());
    });
    // Covers a quit that does not come through `closeApp`. After `closeApp` it runs a second time,
    // which changes nothing more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &frmTray::shutdownTray);
    connect(LanguageManager::instance(), &LanguageManager::languageChanged, this, &frmTray::setActionText);
    connect(this, &frmTray::noticeHide, &AppSignals::instance(), &AppSignals::noticeHide);
    AppSignals::instance().setTrayAvailability([this] { return isAvailable(); });
    connect(&AppSignals::instance(), &AppSignals::noticeRequested, this, &frmTray::showNotification);
}

frmTray::~frmTray()
{
    // Both callbacks capture `this`, so they must be withdrawn before the object is gone.
    AppSignals::instance().setTrayAvailability({});
    AppSignals::instance().setMainWindowArea({});
    // On a StatusNotifier tray the menu gets a platform item for each entry, which Qt deletes as the entry
    // leaves the menu but not with the menu itself.
    m_menu->clear();
}

void frmTray::setMainWidget(QWidget* window)
{
    m_mainWindow = window;
    AppSignals::instance().setMainWindowArea([this] {
        // Hidden, minimised, or on another workspace, where the window manager takes it off the screen.
        const QWindow* shown = m_mainWindow && m_mainWindow->isVisible() && !m_mainWindow->isMinimized()
                                   ? m_mainWindow->windowHandle()
                                   : nullptr;
        // An empty rectangle means that the window cannot be seen. That includes a window without
        // a native handle yet, for which `shown` is null.
        return shown && shown->isExposed() ? m_mainWindow->frameGeometry() : QRect();
    });
}

void frmTray::setNotificationSystem(NotificationSystem* backend)
{
    m_notificationSystem = backend;
}

void frmTray::setTrayIcon(const QIcon& picture)
{
    m_icon->setPicture(picture);
}

void frmTray::setVisible(bool visible)
{
    // During shutdown even a request to show the icon hides it.
    m_icon->setVisible(visible && !m_closing);
}

bool frmTray::isAvailable() const
{
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void frmTray::setActionText()
{
    m_messagesAction->setText(tr("未读消息"));
    m_showMainAction->setText(tr("主界面"));
    m_exitAction->setText(tr("退出"));
}

void frmTray::iconShow(QSystemTrayIcon::ActivationReason reason)
{
    // Context and middle clicks are ignored. The queued call lets the icon's activation handler
    // return before the window is raised.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        QMetaObject::invokeMethod(this, &frmTray::showWidget, Qt::QueuedConnection);
}

void frmTray::showWidget()
{
    if (!m_mainWindow)
        return;
    // `showNormal` brings back a hidden or minimised window, and also ends a maximised state.
    m_mainWindow->showNormal();
    platform::bringToFront(m_mainWindow);
}

void frmTray::showDevicePage(os_form* devicePage)
{
    // A missing or closed device page falls back to the main window. The queued call is dropped if
    // its receiver is destroyed before it is delivered.
    if (devicePage && !devicePage->isDevicePageClosed())
        QMetaObject::invokeMethod(devicePage, &os_form::showWindow, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &frmTray::showWidget, Qt::QueuedConnection);
}

void frmTray::showNotification(const QString& title, const QString& message)
{
    // Without a backend the notification is dropped.
    if (m_notificationSystem)
        m_notificationSystem->showToast(title, message);
}

void frmTray::addTrayMessage(os_form* devicePage, const QString& deviceName)
{
    if (!m_closing)
        m_messageList->addMessage(devicePage, deviceName);
}

void frmTray::removeTrayMessage(os_form* devicePage)
{
    // Unlike adding, removal still works during shutdown, so closing pages can take their messages
    // with them.
    m_messageList->removeMessage(devicePage);
}

void frmTray::closeApp()
{
    shutdownTray();
    emit noticeHide();
    // Lets pending events, such as the hiding of icon and notices, be handled before the devices
    // begin to shut down.
    QCoreApplication::processEvents();

    TarnixDeviceManage* devices = TarnixDeviceManage::instance();
    // Connected before `beginShutdown`, so that a finish reported during that call is not missed.
    // The program quits from this signal, not from `closeApp` itself.
    connect(devices, &TarnixDeviceManage::allDevicesShutdownFinished, qApp, &QCoreApplication::quit,
            Qt::SingleShotConnection);
    devices->beginShutdown();
}

void frmTray::shutdownTray()
{
    // Set first, so that nothing triggered by the steps below can show the icon or add a message
    // again.
    m_closing = true;
    m_hover.reset();
    m_icon->setBlinking(false);
    m_icon->hide();
}
