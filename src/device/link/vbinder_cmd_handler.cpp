#include "device/link/vbinder_cmd_handler.h"

using namespace std::chrono_literals;

namespace {

constexpr size_t kBatchBytes = 128 * 1024;
constexpr SendQueue::Limits kLimits{.batchBytes = kBatchBytes,
                                    .queuedBytes = kBatchBytes,
                                    .whenFull = SendQueue::WhenFull::SenderWaits,
                                    .framingBytes = UsbCommand::kSizeFieldBytes};

} // namespace

VBinderCmdHandler::VBinderCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : StreamCmdHandler(std::move(usbIo), std::move(router), CmdRespType::ReadBinder, 0ms)
    , m_queue(this, kLimits, [this](ByteView payload) { return post(CmdRespType::SendBinder, payload); })
{
}

void VBinderCmdHandler::onRecvVBinderPacket(const QByteArray& packet)
{
    if (packet.isEmpty())
        qWarning("msg is null!!!");
    else if (isOsTransferStart())
        m_queue.push(UsbCommand::sizedRecord(asBytes(packet)));
}

bool VBinderCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    emit receiveBinderData(toByteArray(*response));
    return true;
}
