#include "device/link/send_handlers.h"

#include "platform/battery.h"

#include <QDateTime>

using namespace std::chrono_literals;

namespace {

using enum SendQueue::WhenFull;
constexpr size_t kKiB = 1024;
constexpr size_t kAlone = 0;

// Input is never dropped for want of room: a lost release would leave a finger or a key down.
constexpr SendQueue::Limits kTouchLimits{
    .batchBytes = 16 * kKiB, .queuedBytes = 8 * kKiB, .whenFull = SenderWaits};
constexpr SendQueue::Limits kKeyLimits{
    .batchBytes = kAlone, .queuedBytes = 8 * kKiB, .whenFull = SenderWaits};
constexpr SendQueue::Limits kNetworkLimits{
    .batchBytes = 256 * kKiB, .queuedBytes = 8192 * kKiB, .whenFull = Drop};
/// Acknowledgements and other small packets, which the stack's thread may write itself.
constexpr size_t kMostBytesFromTheStack = 1 * kKiB;
constexpr SendQueue::Limits kCameraLimits{.batchBytes = kAlone, .queuedBytes = 4096 * kKiB, .whenFull = Drop};
// Late sound is dropped, but never the configuration that the sound after it needs.
constexpr SendQueue::Limits kMicrophoneLimits{.batchBytes = kAlone,
                                              .queuedBytes = 64 * kKiB,
                                              .whenFull = Drop,
                                              .beginsAnew = &UsbCommand::isMicrophoneConfiguration};

constexpr auto kBatteryInterval = 1min;

} // namespace

QueuedCmdHandler::QueuedCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router,
                                   CmdRespType command, SendQueue::Limits limits)
    : UsbCmdHandler(std::move(usbIo), std::move(router))
    , m_queue(
          this, limits, [this, command](ByteView payload) { return post(command, payload); },
          [this, command](ByteView payload) { return postUnlessBusy(command, payload); })
{
}

void QueuedCmdHandler::sendDuringTransfer(bytes record)
{
    if (isOsTransferStart())
        m_queue.push(std::move(record));
}

TouchEventCmdHandler::TouchEventCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : QueuedCmdHandler(std::move(usbIo), std::move(router), CmdRespType::Touch, kTouchLimits)
{
}

void TouchEventCmdHandler::onMouseEvent(UsbCommand::MousePoint point)
{
    sendDuringTransfer(UsbCommand::touchRecord(point, uint64_t(QDateTime::currentMSecsSinceEpoch())));
}

KeyEventCmdHandler::KeyEventCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : QueuedCmdHandler(std::move(usbIo), std::move(router), CmdRespType::Key, kKeyLimits)
{
}

void KeyEventCmdHandler::KeyBoardEvent(int sendKey, char sendKeyState, const uint8_t* pressedTime)
{
    sendDuringTransfer(
        UsbCommand::keyRecord(sendKey, sendKeyState, std::span<const uint8_t, 8>(pressedTime, 8)));
}

NetworkCmdSendHandler::NetworkCmdSendHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : QueuedCmdHandler(std::move(usbIo), std::move(router), CmdRespType::SendNetwork, kNetworkLimits)
{
}

void NetworkCmdSendHandler::onRecvNetworkPacket(QSharedPointer<bytes> netPacket)
{
    if (netPacket && !netPacket->empty())
        sendDuringTransfer(UsbCommand::sizedRecord(*netPacket));
}

void NetworkCmdSendHandler::holdPacket(QSharedPointer<bytes> netPacket)
{
    if (!netPacket || netPacket->empty() || !isOsTransferStart())
        return;
    bytes record = UsbCommand::sizedRecord(*netPacket);
    // Data goes at once to this handler's thread, which writes it while the stack makes the next.
    if (record.size() > kMostBytesFromTheStack)
        m_queue.push(std::move(record));
    else
        m_queue.hold(std::move(record));
}

void NetworkCmdSendHandler::sendHeld()
{
    m_queue.sendHereUnlessBusy(kMostBytesFromTheStack);
}

CameraCmdHandler::CameraCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : QueuedCmdHandler(std::move(usbIo), std::move(router), CmdRespType::Camera, kCameraLimits)
{
    connect(&m_queue, &SendQueue::nothingToSend, this,
            [] { qInfo("CameraCmdHandler::sendCmd() - 发送队列为空，跳过发送"); });
}

void CameraCmdHandler::onRecvH264Packet(int cid, quint64 timestamp, quint32 flag, const QByteArray& h264Data)
{
    sendDuringTransfer(UsbCommand::cameraRecord(cid, timestamp, flag, asBytes(h264Data)));
}

MICUsbCmdHandler::MICUsbCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : QueuedCmdHandler(std::move(usbIo), std::move(router), CmdRespType::Microphone, kMicrophoneLimits)
{
}

void MICUsbCmdHandler::onRecvMicDataPacket(QSharedPointer<const QByteArray> aacData, uint64_t timestamp,
                                           uint32_t flag)
{
    if (aacData)
        m_queue.push(UsbCommand::microphoneRecord(timestamp, flag, asBytes(*aacData)));
    else
        qWarning("msg is null!!!");
}

SensorCmdHandler::SensorCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : UsbCmdHandler(std::move(usbIo), std::move(router))
{
    connect(this, &UsbCmdHandler::OsTransferStartChanged, this,
            [this](bool started) { post(CmdRespType::SensorSwitch, bytes{started}); });
    sendSensorConfig();
}

void SensorCmdHandler::setGravity(float x, float y, float z)
{
    m_values.acceleration = {x, y, z};
}

void SensorCmdHandler::sendSensorConfig()
{
    post(CmdRespType::SensorConfig, UsbCommand::sensorRecord(m_values));
}

SetBatteryHandler::SetBatteryHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : UsbCmdHandler(std::move(usbIo), std::move(router))
{
    connect(&m_timer, &QTimer::timeout, this, &SetBatteryHandler::sendBatteryLevel);
    connect(this, &UsbCmdHandler::OsTransferStartChanged, this, &SetBatteryHandler::onTransferFlagChanged);
}

void SetBatteryHandler::onTransferFlagChanged(bool started)
{
    m_timer.stop();
    if (!started)
        return;
    sendBatteryLevel();
    m_timer.start(kBatteryInterval);
}

void SetBatteryHandler::sendBatteryLevel()
{
    const platform::BatteryStatus battery = platform::batteryStatus();
    post(CmdRespType::Battery, UsbCommand::batteryRecord(battery.percent, battery.onMains));
}
