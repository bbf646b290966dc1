#include "device/link/stream_handlers.h"

#include "core/config_manager.h"

using namespace std::chrono_literals;
using UsbCommand::Answers;

namespace {
constexpr auto kPauseAfterSendFailure = 500ms;
}

StreamCmdHandler::StreamCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router,
                                   CmdRespType command, std::chrono::milliseconds pauseAfterFailure)
    : UsbCmdHandler(std::move(usbIo), std::move(router))
    , m_command(command)
    , m_pauseAfterFailure(pauseAfterFailure)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &StreamCmdHandler::requestNext);
    connect(this, &UsbCmdHandler::OsTransferStartChanged, this, &StreamCmdHandler::onTransferFlagChanged);
}

void StreamCmdHandler::onTransferFlagChanged(bool started)
{
    m_retryTimer.stop();
    cancelPendingRequest();
    if (started)
        requestNext();
}

void StreamCmdHandler::setReadPaused(bool paused)
{
    m_paused = paused;
    requestNext();
}

void StreamCmdHandler::requestNext()
{
    if (!isOsTransferStart() || m_paused || isWaitingResp())
        return;
    const auto onFailure = [this](const QString& reason) {
        if (isStickGone())
            return;
        qWarning("Command %d: %s", int(m_command), qPrintable(reason));
        m_retryTimer.start(kPauseAfterSendFailure);
    };
    std::function<void(uint32_t)> onAnswerBegun;
    if (const std::optional<uint32_t> threshold = asksAsAnswersBeginAbove()) {
        onAnswerBegun = [this, threshold = *threshold](uint32_t payloadSize) {
            if (payloadSize > threshold)
                requestNext();
        };
    }
    submit({.command = m_command,
            .answers = m_continuous ? Answers::Continuous : Answers::One,
            .timed = false,
            .onResponse = [this](const UsbResponse& response) { onResponse(response); },
            .onFailure = onFailure,
            .onAnswerBegun = onAnswerBegun});
}

void StreamCmdHandler::onResponse(const UsbResponse& response)
{
    if (!response.succeeded()) {
        m_retryTimer.start(m_pauseAfterFailure);
        return;
    }
    const bool asksFirst = asksBeforeDelivering(*response.message);
    if (asksFirst)
        requestNext();
    if (isOsTransferStart() && !deliver(response.message))
        qWarning("Dropped a response of %zu bytes: malformed for command %d", response.message->size(),
                 int(m_command));
    if (!asksFirst)
        requestNext();
}

ReadScreenCmdHandler::ReadScreenCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : StreamCmdHandler(std::move(usbIo), std::move(router), CmdRespType::ReadScreen)
{
}

bool ReadScreenCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    if (response->size() < UsbCommand::kScreenDataOffset)
        return false;
    emit signalScreenFreamReady(response, int(UsbCommand::kScreenDataOffset));
    return true;
}

GetScreenRotationCmdHandler::GetScreenRotationCmdHandler(QSharedPointer<UsbIo> usbIo,
                                                         QSharedPointer<UsbCmdRouter> router)
    : StreamCmdHandler(std::move(usbIo), std::move(router), CmdRespType::ReadRotation)
{
}

bool GetScreenRotationCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    const std::optional<int> angle = UsbCommand::readRotation(*response);
    if (angle)
        emit signalScreenRotation(*angle);
    return angle.has_value();
}

ReadAudioCmdHandler::ReadAudioCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router,
                                         ConfigManager* config)
    : StreamCmdHandler(std::move(usbIo), std::move(router), CmdRespType::ReadAudio)
{
    if (!config)
        return;
    connect(config, &ConfigManager::MuteStateChanged, this, &ReadAudioCmdHandler::setMuteState);
    setMuteState(config->getMuteState());
}

bool ReadAudioCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    const auto frames = UsbCommand::readAudioFrames(*response);
    if (frames && m_soundOn) {
        for (const UsbCommand::Frame& frame : *frames)
            emit signalAudioFrameReady(response, frame.offset, frame.size, frame.timestamp);
    }
    return frames.has_value();
}

NetworkCmdHandler::NetworkCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : StreamCmdHandler(std::move(usbIo), std::move(router), CmdRespType::ReadNetwork)
{
}

bool NetworkCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    const auto packets = UsbCommand::readNetworkPackets(*response);
    if (!packets)
        return false;
    for (const UsbCommand::Frame& packet : *packets)
        emit signalNetFrameReady(response, packet.offset, packet.size);
    return true;
}
