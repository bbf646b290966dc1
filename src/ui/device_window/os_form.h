#pragma once

#include "core/tarnix_key.h"
#include "device/link/usb_command.h"

#include <QFileDialog>
#include <QWidget>

#include <memory>

class AgentOverlays;
class AuthFlow;
class ChatDock;
class ConfigManager;
class FullScreenMode;
class OsFormUi;
class QPushButton;
class ScreenPlacement;
class TransferPathChooser;
class VideoRenderPlayerWidget;
class WindowControls;
class WindowFrame;
class WindowGeometry;
class WindowInput;
class WindowPages;
class WindowPopups;
class WindowQuestions;

/// The window of one device. It never talks to the device itself: it turns what the user does into
/// signals, and follows the device's settings. Each concern lives in a collaborator; this class
/// connects them and holds the window's life cycle.
///
/// GUI thread. The window may be deleted at any time, also while one of its dialogs is open.
class os_form : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool notificationEnabled READ isNotificationEnabled WRITE setNotificationEnabled NOTIFY
                   notificationEnabledChanged)
    Q_PROPERTY(bool devicePageClosed READ isDevicePageClosed WRITE setDevicePageClosed)

public:
    /// `config` must outlive the window.
    explicit os_form(ConfigManager* config, QWidget* parent = nullptr);
    ~os_form() override;

    VideoRenderPlayerWidget* videoRenderPlayerWidget() const;

    void setAuthFlow(AuthFlow* flow);
    /// Places the window, before it is first shown, on the screen at `point`.
    void openOn(QPoint point);
    void showAuthPage();
    void showSplashPage(bool normalBoot);
    void showVideoPage();
    /// The screen did not start; the page offers to start it again, which `retryStartRequested` asks for.
    void showStartFailure();
    void resetVideoStream();
    void stopScreenRecording(bool synchronous);

    /// Closes the window for a stop of the session. The argument has no meaning.
    void closeOsPage(int = 1);
    /// True when the window may be deleted at once; otherwise signalDeviceDisconnectCloseReady follows.
    bool closeForDisconnect();

    /// Whether the agent's chat is open and visible.
    bool isChatDocked() const;
    /// 0 unless `isChatDocked`.
    int dockedChatWidth() const;
    /// Opens the chat at that width; with 0, as wide as this window in portrait.
    void dockChatWidget(int width);

    /// True while the agent drives the device, and the user's input is dropped.
    bool isInputBlocked() const;
    void sendMouseEvent(QPointF playerPoint, bool down, bool move);
    bool sendKeyEvent(int sendKey, char sendKeyState, uint8_t* pressedTime);

    bool isNotificationEnabled() const { return m_notificationEnabled; }
    bool isDevicePageClosed() const { return m_devicePageClosed; }

public slots:
    /// Brings the window to the front with the keyboard, as the user asked.
    void showWindow();
    /// Shows the window as its device moves on by itself. It takes the keyboard only from nobody, so that
    /// what the user types in another window, of this program or any other, never reaches this device; it
    /// then wants attention instead, and a minimised window stays minimised.
    void showUnasked();
    /// Asks whether to shut down (0) or reboot (1). Returns at once; the answer is a trigger signal.
    void displayConfirmDialog(int confirmType);
    void fullScreenDisplay();
    void recoverDisplay();
    void switchFullScreenDisplay();
    void setRotateAngle(int angle);
    void onScreenshotSettings(bool bIsScreenshot);
    void setNotificationEnabled(bool enabled);
    void setDevicePageClosed(bool closed);
    /// Any thread; waits for the user. Empty when nothing was chosen or the window closed meanwhile.
    QStringList getTransferSelectPath(QFileDialog::Options options, const QString& filter, bool isExport);
    void retranslateUI();

signals:
    void signalFormClose();
    void retryStartRequested();
    void signalCloseTransientDialogs();
    void signalAuthPageReady();
    void triggerShoutDown();
    void triggerReboot();
    void osPageFocusState(bool focused);
    void notificationEnabledChanged(bool enabled);
    void requestScreenRotateAngle(int angle);
    void signalMouseEvent(UsbCommand::MousePoint point);
    /// `pressedTime` points at 8 bytes that live only during the emission.
    void signalKeyboardEvent(int sendKey, char sendKeyState, uint8_t* pressedTime);
    void sigScreenshot();
    void sigScreenRecording();
    void signalDeviceDisconnectCloseReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    template <typename Action>
    void onClick(QPushButton* button, Action action);
    void connectDeviceButtons();
    void connectWindowButtons();
    void connectDialogs();
    void connectInput();
    void connectPages();
    void connectAgent();
    void followSettings();

    void showDeviceName(const QString& name);
    void setExitKeys(const QSet<TarnixKey>& keys);
    void setSidebarVisible(bool visible);
    void powerOff(bool reboot);
    void closeByButton(bool endSession);
    void prepareToClose();
    void onActivationChanged();
    void onWindowStateChanged(Qt::WindowStates oldState);

    ConfigManager* m_config;
    std::unique_ptr<OsFormUi> m_ui;
    std::unique_ptr<WindowGeometry> m_geometry;
    std::unique_ptr<WindowFrame> m_frame;
    std::unique_ptr<ScreenPlacement> m_placement;
    std::unique_ptr<WindowPopups> m_popups;
    std::unique_ptr<WindowControls> m_controls;
    std::unique_ptr<WindowQuestions> m_questions;
    std::unique_ptr<WindowInput> m_input;
    std::unique_ptr<WindowPages> m_pages;
    std::unique_ptr<FullScreenMode> m_fullScreen;
    std::unique_ptr<TransferPathChooser> m_transferChooser;
    std::unique_ptr<ChatDock> m_chatDock;
    std::unique_ptr<AgentOverlays> m_overlays;
    bool m_notificationEnabled = false;
    bool m_devicePageClosed = false;
};
