/*
 * Runs the conversation with one stick in OS mode: the command channel, the background services
 * and the screen session on top of them. `configureTransfer` builds the channel, on which nearly
 * everything else depends, and `destroyTransfer` takes it all down. A screen session starts in
 * stages driven by the signals of `ScreenStart`, from the business version to the streams and the
 * optional binder services. Stopping it usually waits for the device's server to confirm a reset,
 * and a start requested in the meantime is held back until then.
 */
#include "device/session/tarnix_transfer_worker.h"

#include "device/session/audio_pipeline.h"
#include "device/session/binder_link.h"
#include "device/session/command_channel.h"
#include "device/session/device_services.h"
#include "device/session/session_exports.h"
#include "device/session/session_network.h"
#include "media/aac_encoder_device.h"
#include "media/mic_server.h"

#include <QDebug>
#include <QEventLoop>

#include <utility>

using namespace Qt::Literals;

namespace {

constexpr float kGravity = 9.8f; // m/s²

struct Orientation {
    int angle;
    float x;
    float y;
};
// The x and y parts of gravity that stand for each angle, such as -9.8 and 0 for 90. Only these
// four angles can be requested from a device that rotates by gravity.
constexpr Orientation kOrientations[]
    = {{0, 0, kGravity}, {90, -kGravity, 0}, {180, 0, -kGravity}, {270, kGravity, 0}};

} // namespace

TarnixTransferWorker::TarnixTransferWorker(ConfigManager* config, SessionExports& exports)
    : m_config(config)
    , m_settings(config)
    , m_exports(exports)
{
    // These connections are queued, so the slots run from this worker's event loop and not inside
    // the config's setter.
    connect(config, &ConfigManager::ClipboardStateChanged, this, &TarnixTransferWorker::setClipboardEnabled,
            Qt::QueuedConnection);
    connect(config, &ConfigManager::RecordStateChanged, this, &TarnixTransferWorker::onRecordStateChanged,
            Qt::QueuedConnection);
    connect(config, &ConfigManager::ShareFolderStateChanged, this, &TarnixTransferWorker::setShareFolder,
            Qt::QueuedConnection);
}

TarnixTransferWorker::~TarnixTransferWorker()
{
    destroyTransfer();
}

// The command channel

void TarnixTransferWorker::configureTransfer(const QSharedPointer<UsbIo>& usbIo, bool recordState)
{
    if (!usbIo || usbIo->kind() != DeviceKind::OsMode) {
        qCritical() << "Transfer configuration failed:"
                    << "invalid Vorda device";
        return;
    }
    try {
        // The same link keeps its channel, and only the record state and a missing binder are
        // renewed. Links are compared by pointer, so a stick that returns with a new `UsbIo` gets
        // everything rebuilt.
        if (!m_channel || m_channel->usbIo != usbIo) {
            destroyTransfer();
            createProtocolObjects(usbIo);
        }
        // Set after the rebuild, because `destroyTransfer` clears it.
        m_recordState = recordState;
        createVBinder();
    } catch (const std::exception& error) {
        qCritical() << "Transfer configuration failed:"
                    << u"create protocol objects failed: %1"_s.arg(error.what());
        destroyTransfer();
    }
}

void TarnixTransferWorker::createProtocolObjects(const QSharedPointer<UsbIo>& usbIo)
{
    // Kept in a local until `ScreenStart` exists. A set `m_channel` tells the other methods that
    // `m_screenStart` may be used unchecked, so if its construction throws, `destroyTransfer`
    // finds no channel and returns at once.
    auto channel = std::make_unique<CommandChannel>(usbIo, m_config);
    m_screenStart = std::make_unique<ScreenStart>(*channel);
    m_channel = std::move(channel);

    // Direct, so that frames are passed on in the thread that emits them, without waiting for this
    // worker's event loop.
    connect(m_channel->screen, &ReadScreenCmdHandler::signalScreenFreamReady, this,
            &TarnixTransferWorker::screenFrameReady, Qt::DirectConnection);
    const ScreenStart* start = m_screenStart.get();
    connect(start, &ScreenStart::videoViewNeeded, this, &TarnixTransferWorker::initializeVideoViewRequested);
    connect(start, &ScreenStart::businessVersionReceived, this,
            &TarnixTransferWorker::dispatchBusinessVersion);
    connect(start, &ScreenStart::screenStarted, this, &TarnixTransferWorker::startTransferServices);
    connect(start, &ScreenStart::failed, this, &TarnixTransferWorker::failTransferInitialization);
    createMicrophone();
}

void TarnixTransferWorker::createMicrophone()
{
    m_microphone = std::make_unique<MicServer>();
    // The two connections form a loop: the microphone state polled from the stick drives the
    // capture, and the captured packets go back to the stick.
    const MicServer* microphone = m_microphone.get();
    connect(&m_channel->statusPoller, &UsbCmdFlagDataReceiver::micStateChanged, microphone,
            &MicServer::onMicStateChanged);
    static_assert(AacEncoderDevice::kConfigFlag == UsbCommand::kMicrophoneConfiguration,
                  "the queue to the stick keeps each capture's configuration by its flag");
    // A microphone that cannot be opened is tried again: the switch stays where the user put it.
    connect(microphone, &MicServer::sigPacketReady, &m_channel->microphone,
            &MICUsbCmdHandler::onRecvMicDataPacket);
}

void TarnixTransferWorker::destroyTransfer()
{
    if (!m_channel)
        return;
    // Both calls use the channel and `m_screenStart`, so they come before the resets. Halting also
    // withdraws a deferred restart, which `finishStopTransfer` would otherwise carry out in the
    // middle of the teardown.
    haltScreenSession();
    finishStopTransfer();
    // The channel goes last, since the objects released before it were built on references to it
    // or its parts.
    m_binder.reset();
    m_microphone.reset();
    m_screenStart.reset();
    m_channel.reset();

    m_businessVersion = {};
    m_recordState = false;
    m_backgroundServicesStarted = false;
    m_binderRefreshPending = false;
    m_disconnectPending = false;
}

void TarnixTransferWorker::shutdown()
{
    // Only the first call does the work and emits `shutdownFinished`; repeated calls return
    // silently.
    if (std::exchange(m_shutdownRequested, true))
        return;
    m_config->disconnect(this);
    stopBackgroundServices();
    destroyTransfer();
    emit shutdownFinished();
}

bytes TarnixTransferWorker::secureExchange(const bytes& request)
{
    // Waiting runs an event loop in which other slots may destroy the channel, hence the check
    // after it and not before. An empty result means that there is no channel.
    awaitServerReset();
    if (!m_channel)
        return {};
    return SecurityProtocolHandler(m_channel->usbIo, m_channel->router).exchange(request);
}

/// A message goes out only once a pending reset of the device's server has been answered, so that the
/// reset cannot cut into the conversation.
void TarnixTransferWorker::awaitServerReset()
{
    if (!m_channel || !m_channel->resetServer.isWaitingResp())
        return;
    // Blocks the caller but not this thread's events, through which the answer to the reset
    // arrives.
    QEventLoop loop;
    connect(&m_channel->resetServer, &UsbCmdHandler::WaitingRespChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

// The background services

void TarnixTransferWorker::createVBinder()
{
    // Called from two places, since `stopBackgroundServices` drops the binder while the channel
    // stays, and the next start needs a new one.
    if (!m_binder)
        m_binder = std::make_unique<BinderLink>(*m_channel);
}

/// After a reset the device's server knows no binder object, so a success also restarts the binder read
/// and forgets the bootstrap.
void TarnixTransferWorker::resetServer(UsbCmdHandler::Completion completion)
{
    // Marks that the answer should refresh the binder. Stopping the services or preparing a
    // disconnect clears the mark, so that a late answer leaves the binder alone.
    m_binderRefreshPending = true;
    m_channel->resetServer.resetServer(
        [this, completion = std::move(completion)](bool successful, const QString& reason) {
            // The exchange stands first in the condition so that the mark is used up by a failed
            // reset too.
            if (std::exchange(m_binderRefreshPending, false) && successful && m_binder)
                m_binder->refresh();
            completion(successful, reason);
        });
}

void TarnixTransferWorker::startBackgroundServices()
{
    if (!m_channel) {
        qWarning() << "reset server handler is null, skip background reset server";
        return;
    }
    if (std::exchange(m_backgroundServicesStarted, true))
        return;
    m_disconnectPending = false;
    // Reading has to run before the reset below is sent, or its answer would not be received.
    m_channel->receiver.startReading();
    createVBinder();
    qInfo() << "Background services started";

    resetServer([](bool successful, const QString&) {
        if (successful)
            qInfo() << "reset server complet on start background services";
        else
            qWarning() << "reset server failed on startbackground services";
    });
}

void TarnixTransferWorker::stopBackgroundServices()
{
    // The flag is set only with a channel present and cleared by `destroyTransfer`, so past this
    // line `m_channel` can be used unchecked.
    if (!std::exchange(m_backgroundServicesStarted, false))
        return;
    m_binderRefreshPending = false;
    // After `prepareForDeviceDisconnect` the session is already halted and the reset requested, so
    // neither is repeated.
    if (!m_disconnectPending) {
        haltScreenSession();
        m_channel->router->clearContinuousRegistrations();
        if (m_channel->receiver.isRunning())
            m_channel->resetServer.resetServer();
    }
    m_channel->receiver.stopReading();
    // The services were acquired through the binder's service manager, so they are released before
    // the binder.
    m_services.reset();
    m_binder.reset();
    qInfo() << "Background services stopped";
}

void TarnixTransferWorker::prepareForDeviceDisconnect()
{
    // Without a channel the flag stays untouched. Once set, it makes further calls return until
    // the background services start again or the channel is destroyed.
    if (!m_channel || std::exchange(m_disconnectPending, true))
        return;
    haltScreenSession();
    // Drops a reset that is still waiting, so that the one requested below is the last word to the
    // device's server.
    m_channel->resetServer.cancelPending();
    m_binderRefreshPending = false;
    m_channel->router->clearRegistrations();
    if (m_channel->receiver.isRunning()) {
        m_channel->resetServer.resetServer();
        qInfo() << "Reset server requested before device disconnect";
    }
}

// The screen session

void TarnixTransferWorker::startTransfer(const TransferChooser& transferChooser)
{
    // Stored even when the start is deferred, so that the restart uses the most recent chooser.
    m_transferChooser = transferChooser;
    // While a stop awaits its answer, the start is only noted. For example, stop, start and then
    // the answer lead through `finishStopTransfer` back into this method, now with no stop
    // pending; a second stop before the answer withdraws the start.
    m_restartDeferred = m_screenStopPending;
    if (m_restartDeferred) {
        qInfo() << "Transfer restart deferred until screen stop completes";
        return;
    }
    if (m_transferActive) {
        qInfo() << "Transfer initialization is already active";
        return;
    }
    if (!m_channel) {
        qCritical() << "Cannot start transfer:"
                    << "required transfer initialization object is null";
        return;
    }

    // An audio failure is reported through `m_screenStart`, which outlives the pipeline because
    // `finishStopTransfer` releases the audio first.
    m_audio = std::make_unique<AudioPipeline>(m_channel->audio,
                                              [this](const QString& reason) { m_screenStart->fail(reason); });
    m_channel->receiver.startReading();
    if (m_recordState)
        m_channel->statusPoller.startReading();
    setTransferActive(true);
    m_settings.post(&ConfigManager::resetRotateAngle, true);
    // The start-up resets the server through `resetServer` and not on the channel directly, so
    // that the binder is refreshed along with it.
    m_screenStart->begin(
        [this](UsbCmdHandler::Completion completion) { resetServer(std::move(completion)); });
}

void TarnixTransferWorker::continueAfterVideoViewInitialization(bool successful, const QString& reason)
{
    // The view may answer after the channel and its start-up object are gone; such an answer is
    // dropped.
    if (m_screenStart)
        m_screenStart->continueAfterVideoViewInitialization(successful, reason);
}

void TarnixTransferWorker::dispatchBusinessVersion(int number)
{
    // Stored first, as the read mode, the network and the rotation below all depend on it.
    m_businessVersion = {number};
    m_channel->setContinuousReads(m_businessVersion.readsContinuously());
    if (m_binder)
        m_binder->setBusinessVersion(number);
    m_network
        = std::make_unique<SessionNetwork>(*m_channel, m_exports.network, m_businessVersion,
                                           [this](const QString& reason) { m_screenStart->fail(reason); });

    if (m_businessVersion.rotatesByGravity()) {
        GetScreenRotationCmdHandler* reader = m_channel->rotationReader();
        // The channel outlives a screen session, so a second start may meet the same reader. The
        // unique connection keeps each angle from being delivered twice.
        connect(reader, &GetScreenRotationCmdHandler::signalScreenRotation, m_config,
                &ConfigManager::setRotateAngle, Qt::UniqueConnection);
        reader->setOsTransferStart(true);
    }
}

void TarnixTransferWorker::startTransferServices()
{
    // The streams start before the binder is looked at, so the screen works on devices that offer
    // no binder services.
    m_channel->setScreenStreams(true);

    const IServiceManager* directory = m_binder ? m_binder->serviceManager() : nullptr;
    if (!directory) {
        qInfo() << "VBinder service is unsupported, continue basic transfer";
        return;
    }
    m_services = std::make_unique<DeviceServices>(
        DeviceServices::Context{m_config, *m_channel, m_exports, m_transferChooser});
    connect(m_services.get(), &DeviceServices::notificationReceived, this,
            &TarnixTransferWorker::notificationReceived);
    connect(m_services.get(), &DeviceServices::notificationRemoved, this,
            &TarnixTransferWorker::notificationRemoved);
    try {
        m_services->acquire(*directory);
    } catch (const std::exception& error) {
        // These services are optional: a failure is logged and the screen session goes on.
        qWarning() << "Initialize optional VBinder service failed:" << error.what();
    }
}

/// The window stays, and tells the user, who may start the screen again from there.
void TarnixTransferWorker::failTransferInitialization(ScreenStart::Stage, const QString& reason)
{
    qCritical() << "Transfer initialization failed:" << reason;
    // Stops before the signal goes out, so that a new start made in response is deferred until the
    // pending stop has finished.
    stopTransfer();
    emit transferStartFailed();
}

void TarnixTransferWorker::stopTransfer()
{
    // Stands before the early return, so that a stop during a pending stop still withdraws a
    // restart requested in between.
    m_restartDeferred = false;
    if (!m_channel || m_screenStopPending)
        return;
    haltScreenSession();
    m_channel->router->clearContinuousRegistrations();
    // With no reader running, no answer to a reset could arrive, so the stop is completed at once.
    if (!m_channel->receiver.isRunning()) {
        finishStopTransfer();
        return;
    }
    m_screenStopPending = true;
    resetServer(std::bind_front(&TarnixTransferWorker::onStopTransferServerReset, this));
}

/// The part of a stop that needs no answer from the device.
void TarnixTransferWorker::haltScreenSession()
{
    m_restartDeferred = false;
    // Needs a channel, which the callers check. It may run repeatedly, as the active state is
    // posted only when it changes.
    m_screenStart->cancel();
    m_channel->setScreenStreams(false);
    m_network.reset();
    setTransferActive(false);
}

void TarnixTransferWorker::onStopTransferServerReset(bool successful, const QString& reason)
{
    if (successful)
        qInfo() << "Reset server completed while stopping transfer";
    else
        qWarning() << "Reset server failed while stopping transfer; continue local cleanup:" << reason;
    // Runs after a failed reset as well; otherwise the stop would stay pending and every later
    // start would be deferred.
    finishStopTransfer();
}

void TarnixTransferWorker::finishStopTransfer()
{
    // Cleared before the restart below, which would otherwise be deferred again.
    m_screenStopPending = false;
    m_channel->statusPoller.stopReading();
    m_audio.reset();
    m_services.reset();
    if (std::exchange(m_restartDeferred, false))
        startTransfer(m_transferChooser);
}

void TarnixTransferWorker::setTransferActive(bool active)
{
    if (std::exchange(m_transferActive, active) != active)
        m_settings.post(&ConfigManager::setOsTransferStart, active);
}

// Input and switches

void TarnixTransferWorker::onMouseEvent(UsbCommand::MousePoint point)
{
    if (m_channel)
        m_channel->touch.onMouseEvent(point);
}

void TarnixTransferWorker::onKeyboardEvent(int sendKey, char sendKeyState, const QByteArray& pressedTime)
{
    // The handler gets a bare pointer without a length, so an array shorter than
    // `kPressedTimeSize` is dropped to prevent reading past its end.
    if (m_channel && pressedTime.size() >= kPressedTimeSize)
        m_channel->keys.KeyBoardEvent(sendKey, sendKeyState,
                                      reinterpret_cast<const uint8_t*>(pressedTime.data()));
}

void TarnixTransferWorker::onScreenRotateRequested(int angle)
{
    // Without gravity support only the host's angle is set. With it, the device is sent a gravity
    // vector, and the angle reaches the config through the rotation reader connected in
    // `dispatchBusinessVersion`.
    if (!m_businessVersion.rotatesByGravity()) {
        m_settings.post(&ConfigManager::setRotateAngle, angle);
        return;
    }
    // A request for 90 finds the second entry and sends (-9.8, 0, 0), while 45 matches none and is
    // ignored.
    const auto orientation = std::ranges::find(kOrientations, angle, &Orientation::angle);
    if (orientation == std::end(kOrientations))
        return;
    m_channel->sensor.setGravity(orientation->x, orientation->y, 0);
    m_channel->sensor.sendSensorConfig();
}

void TarnixTransferWorker::onRecordStateChanged(bool state)
{
    // Remembered even without a polling change to make now, since `startTransfer` reads it to
    // decide whether to poll the status.
    m_recordState = state;
    if (!m_channel)
        return;
    if (state)
        m_channel->statusPoller.startReading();
    else
        m_channel->statusPoller.stopReading();
}

void TarnixTransferWorker::onOsPageFocusChanged(bool state)
{
    // The services exist only from `startTransferServices` until the session stops. Outside that
    // time this and the switches below have no effect here.
    if (m_services)
        m_services->onOsPageFocusChanged(state);
}

void TarnixTransferWorker::setClipboardEnabled(bool state)
{
    if (m_services)
        m_services->setClipboardEnabled(state);
}

void TarnixTransferWorker::setNotificationEnabled(bool state)
{
    if (m_services)
        m_services->setNotificationEnabled(state);
}

void TarnixTransferWorker::setShareFolder(bool shareState)
{
    if (m_services)
        m_services->setShareFolder(shareState);
}

void TarnixTransferWorker::shutdownDevice()
{
    // Needs only the binder, which exists from `configureTransfer` on, so the command does not
    // depend on a screen session.
    if (m_binder)
        m_binder->shutdownDevice();
}

void TarnixTransferWorker::rebootDevice()
{
    if (m_binder)
        m_binder->rebootDevice();
}

void TarnixTransferWorker::onHostAudioOutputInvalidated()
{
    // The pipeline lives only as long as a transfer; without one there is no output to reopen, and
    // the next start creates a new pipeline.
    if (m_audio)
        m_audio->reopenOutput();
}
