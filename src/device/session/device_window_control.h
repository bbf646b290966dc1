#pragma once

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class AuthFlow;
class ConfigManager;
class WorkerHost;
class os_form;

/// Creates the window of one device when it is needed, wires it to the session's worker, and lets it
/// go again. Without a window every other operation does nothing. GUI thread.
class DeviceWindowControl : public QObject {
    Q_OBJECT

public:
    /// The values are those of `os_form::displayConfirmDialog`.
    enum class PowerAction { ShutDown = 0, Reboot = 1 };

    DeviceWindowControl(QSharedPointer<ConfigManager> config, WorkerHost& worker);
    ~DeviceWindowControl() override;

    os_form* page() const;

    /// Creates the window unless it exists, and hands it the flow.
    void initOsForm(AuthFlow* flow);
    /// Starts the worker's screen session for this window.
    void startTransfer();

    /// The user has asked for the device: the next page that the window shows comes with the keyboard.
    /// Other pages take it only from nobody (`os_form::showUnasked`).
    void expectUser();
    void showAuthPage();
    void showSplashPage(bool normalBoot);
    void showVideoPage();
    void showWindow();
    void activateOsForm();
    void confirmPowerAction(PowerAction action);
    void setCaptureProtection(bool protect);

    /// Hides the window and keeps it.
    void stopOsForm();
    void stopOsFormForHostPowerEvent();
    /// Has the next video page dock the agent's chat again if it is docked now and `wanted` is true.
    void rememberDockedChat(bool wanted);
    /// The window deletes itself when it has finished closing.
    void releaseOsForm();

signals:
    /// The close button has ended the session.
    void closedByUser();
    void passwordRequested();

private:
    void connectToWorker();
    template <typename Signal, typename Slot>
    void forwardToWorker(Signal signal, Slot slot);
    void initializeVideoViewForTransfer();
    void presentPage();

    const QSharedPointer<ConfigManager> m_config;
    WorkerHost& m_worker;
    QPointer<os_form> m_page;
    QMetaObject::Connection m_screenInput;
    int m_savedChatWidth = 0; ///< 0 unless the chat was docked when the host went to sleep
    bool m_userExpected = false;
};
