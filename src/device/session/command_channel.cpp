/*
 * Sets up the stick's command handlers and switches their streams in groups: screen, network and
 * continuous reads. Receive buffers are registered at construction, before any stream is started
 * here. Work on the binder handler is passed to that handler's thread, and the caller waits for
 * it.
 */
#include "device/session/command_channel.h"

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;

/// The largest response that each stream may send.
constexpr std::pair<CmdRespType, size_t> kReceiveCapacities[] = {
    {CmdRespType::ReadScreen, 3 * kMiB},    {CmdRespType::ReadAudio, 16 * kKiB},
    {CmdRespType::ReadNetwork, 2 * kMiB},   {CmdRespType::ReadBinder, 4 * kMiB},
    {CmdRespType::SecurityReply, 8 * kKiB},
};

} // namespace

CommandChannel::CommandChannel(QSharedPointer<UsbIo> stick, ConfigManager* config)
    : usbIo(std::move(stick))
    , audio(m_audioThread.create<ReadAudioCmdHandler>(usbIo, router, config))
{
    for (const auto& [type, capacity] : kReceiveCapacities)
        receiver.registerRecvBuffer(type, capacity);
}

CommandChannel::~CommandChannel()
{
    resetServer.cancelPending();
    router->clearRegistrations();
    statusPoller.stopReading();
    receiver.stopReading();
}

void CommandChannel::setScreenStreams(bool started)
{
    const std::initializer_list<UsbCmdHandler*> handlers{screen, m_rotation, audio,   &touch,
                                                         &keys,  camera,     &sensor, &battery};
    // Handlers that do not exist are skipped, such as the rotation reader before its first use.
    for (UsbCmdHandler* handler : handlers) {
        if (handler)
            handler->setOsTransferStart(started);
    }
}

void CommandChannel::setNetworkStreams(bool started)
{
    networkOut->setOsTransferStart(started); // first, so that the answer to the first packet can leave
    networkIn->setOsTransferStart(started);
}

void CommandChannel::setContinuousReads(bool continuous)
{
    screen->setContinuousRead(continuous);
    audio->setContinuousRead(continuous);
    networkIn->setContinuousRead(continuous);
}

// Creates the reader on the screen thread at the first call and returns the same one afterwards.
// It has missed any earlier setScreenStreams call, so its transfer has not been started by one.
GetScreenRotationCmdHandler* CommandChannel::rotationReader()
{
    if (!m_rotation)
        m_rotation = m_screenThread.create<GetScreenRotationCmdHandler>(usbIo, router);
    return m_rotation;
}

void CommandChannel::cancelScreenRequests()
{
    screenParameters.cancelPendingRequest();
    startScreen.cancelPendingRequest();
}

void CommandChannel::restartBinderRead()
{
    // Stopping and starting in one call keeps other events of the handler's thread from running in
    // between.
    const auto restart = [this] {
        binder->setOsTransferStart(false);
        binder->setOsTransferStart(true);
    };
    // Returns once the read has been restarted. Calling this from the binder handler's own thread
    // would deadlock, because that thread would wait for itself.
    QMetaObject::invokeMethod(binder, restart, Qt::BlockingQueuedConnection);
}

// Waits for an empty call queued behind the pending sends; like the restart, it must come from
// another thread.
void CommandChannel::flushBinderPackets()
{
    // The handler sends from its event loop, so this call runs after the sending.
    QMetaObject::invokeMethod(
        binder, [] {}, Qt::BlockingQueuedConnection);
}
