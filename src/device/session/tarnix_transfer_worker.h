#pragma once

#include "binder/notification.h"
#include "device/link/usb_command.h"
#include "device/session/business_version.h"
#include "device/session/screen_start.h"
#include "device/session/settings_relay.h"
#include "services/files/transfer_choice.h"

#include <QObject>
#include <QSharedPointer>

#include <memory>

class AudioPipeline;
class BinderLink;
class CommandChannel;
class DeviceServices;
class MicServer;
class SessionExports;
class SessionNetwork;

/// Runs the sessions of one device, on a thread of its own that never waits for the GUI thread.
///
/// Three layers stand on each other, and each is a set of objects that exist while it is on:
///  - the command channel, from `configureTransfer` to `destroyTransfer`;
///  - the background services (response reader and binder), which need no window;
///  - the screen session with its sound, network and device services, from `startTransfer` until
///    the device has confirmed `stopTransfer`.
class TarnixTransferWorker : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kPressedTimeSize = 8;

    /// Both arguments outlive the worker.
    TarnixTransferWorker(ConfigManager* config, SessionExports& exports);
    ~TarnixTransferWorker() override;

    /// One secure-channel message and its reply, which is empty on failure. Runs a local event loop.
    bytes secureExchange(const bytes& request);

public slots:
    void configureTransfer(const QSharedPointer<UsbIo>& usbIo, bool recordState);
    void startBackgroundServices();
    void stopBackgroundServices();
    /// `transferChooser` asks the user for the files of a transfer, in this session's window.
    void startTransfer(const TransferChooser& transferChooser);
    void continueAfterVideoViewInitialization(bool successful, const QString& reason);
    void stopTransfer();
    /// Tells the stick to stop its streams, without waiting for an answer: the host is going to sleep.
    void prepareForDeviceDisconnect();
    void destroyTransfer();
    void shutdown();

    // Each of these is dropped while its handler or service is missing.
    void onMouseEvent(UsbCommand::MousePoint point);
    void onKeyboardEvent(int sendKey, char sendKeyState, const QByteArray& pressedTime);
    void onScreenRotateRequested(int angle);
    void onRecordStateChanged(bool state);
    void onOsPageFocusChanged(bool state);
    void setClipboardEnabled(bool state);
    void setNotificationEnabled(bool state);
    void setShareFolder(bool shareState);
    void shutdownDevice();
    void rebootDevice();
    void onHostAudioOutputInvalidated();

signals:
    /// To be answered with `continueAfterVideoViewInitialization`.
    void initializeVideoViewRequested();
    /// The device did not answer the start of its screen, however often it was asked.
    void transferStartFailed();
    void shutdownFinished();
    /// Emitted on the screen reader's thread.
    void screenFrameReady(QSharedPointer<bytes> frame, int offset);
    void notificationReceived(const Tarnix::Notification& notification);
    void notificationRemoved(const QString& notificationId);

private:
    void createProtocolObjects(const QSharedPointer<UsbIo>& usbIo);
    void createMicrophone();
    void createVBinder();
    void resetServer(UsbCmdHandler::Completion completion);
    void awaitServerReset();

    void dispatchBusinessVersion(int number);
    void startTransferServices();
    void failTransferInitialization(ScreenStart::Stage stage, const QString& reason);
    void haltScreenSession();
    void onStopTransferServerReset(bool successful, const QString& reason);
    void finishStopTransfer();
    void setTransferActive(bool active);

    ConfigManager* const m_config;
    const SettingsRelay m_settings;
    SessionExports& m_exports;

    std::unique_ptr<CommandChannel> m_channel;
    std::unique_ptr<ScreenStart> m_screenStart; ///< exists with the channel
    std::unique_ptr<MicServer> m_microphone;    ///< exists with the channel
    std::unique_ptr<BinderLink> m_binder;
    std::unique_ptr<AudioPipeline> m_audio;
    std::unique_ptr<SessionNetwork> m_network;
    std::unique_ptr<DeviceServices> m_services;

    TransferChooser m_transferChooser;
    BusinessVersion m_businessVersion;
    bool m_recordState = false;
    bool m_backgroundServicesStarted = false;
    bool m_binderRefreshPending = false; ///< resets that share one answer refresh the binder once
    bool m_transferActive = false;
    bool m_screenStopPending = false; ///< `stopTransfer` waits for its server reset
    bool m_restartDeferred = false;   ///< `startTransfer` came meanwhile
    bool m_disconnectPending = false;
    bool m_shutdownRequested = false;
};
