#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class ConfigPage;
class DevConfigForm;
class DeviceCard;
class DevicePrompts;
class HomePage;
class HostEvents;
class QScrollArea;
class QStackedWidget;
class TarnixDevice;
class TarnixDeviceManage;
class TextToolTip;
class TitleBar;
class UpdateFlow;

Q_MOC_INCLUDE("ui/device_setup/dev_config_form.h")

/// The main window: the devices, the application's settings, or one device's settings. It sets up the tray
/// and the toasts, and the device manager lives exactly as long as it does. GUI thread.
class form : public QWidget {
    Q_OBJECT

public:
    explicit form(QWidget* parent = nullptr);
    ~form() override;

    /// Says nothing unless there is an update.
    void checkVersionUpdate();
    /// Brings this window to the front, and then the windows of the running devices.
    void bringToFront();
    DeviceCard* addDeviceCard(const QSharedPointer<TarnixDevice>& device);

public slots:
    void backMainPage();
    void displayDeviceConfigPage(DevConfigForm* page);
    void showTip(const QString& text);
    void retranslateUI();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void placeOnScreen();
    /// Keeps the window whole on its screen as screens come, go and change.
    void followScreens();
    void fitToScreen();
    /// Shrinks a window whose frame is larger than the screen's free area, from where the frame lies.
    void fitFrameWhereItLies();
    struct Placement {
        QRect frame;   ///< with the frame that the window manager put around the window
        QSize margins; ///< of that frame
    };
    /// Where the server shows the window; empty while its frame is caught between two sizes.
    std::optional<Placement> placement() const;
    void watchFrame();
    /// On the screens' free room, across two of them perhaps.
    static bool liesWholeOnTheScreens(const QRect& frame);
    void keepPagesWhole();
    void connectButtons();
    void followDevices();
    void setUpTray();

    void onTarnixDeviceConnect(const QSharedPointer<TarnixDevice>& device);
    void onTarnixDeviceDeleted(const QString& serialNumber);
    /// Tells the user, where the main window is out of sight, that a stick was pulled with its window.
    void onDeviceWindowLost(const QString& deviceName);
    void showPage(QWidget* page);
    void scrollToOrigin();
    void updateTitle();
    /// Made when first needed, as making it takes a good part of the start and of the memory at rest.
    ConfigPage* settingsPage();
    void openSettings();
    void openDocumentation();
    void onCloseButtonClicked();
    [[nodiscard]] bool askHowToClose();
    void applyClosePolicy();
    void releaseWhileHidden();
    QPoint tipAnchor() const;

    TarnixDeviceManage* m_deviceManage;
    TitleBar* m_titleBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    /// Holds the pages, which a screen with less room than the window scrolls.
    QScrollArea* m_scroller = nullptr;
    HomePage* m_homePage = nullptr;
    UpdateFlow* m_updateFlow;
    ConfigPage* m_appSettingsPage = nullptr;
    QPointer<QWidget> m_deviceSettingsPage; ///< On loan from its device while it is shown.
    TextToolTip* m_tipWidget = nullptr;
    std::unique_ptr<DevicePrompts> m_prompts;
    std::unique_ptr<HostEvents> m_hostEvents;
    bool m_released = false; ///< gave back what only a shown window needs
    QTimer m_frameCheck;     ///< looks at the frame for a while after each show and each fitting
    int m_frameChecks = 0;
    QRect m_lastSeenFrame; ///< at the last look, while it is watched
};
