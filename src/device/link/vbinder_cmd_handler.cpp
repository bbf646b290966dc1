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
    : StreamCmdHandler(usbIo, router, CmdRespType::ReadBinder, 0ms)
    , m_queue(this, kLimits, [this](ByteView payload) { return post(CmdRespType::SendBinder, payload); })
{
    // Connected before any request, so that it sees each response before this handler's thread does.
    // It reaches no member of the handler, which may be destroyed while it runs.
    m_arrivalConnection = connect(
        router->route(CmdRespType::ReadBinder), &UsbCmdRoute::responded, this,
        [arrivals = m_arrivals](const UsbResponse& response) {
            if (!response.succeeded())
                return;
            const std::lock_guard lock(arrivals->mutex);
            if (arrivals->taker && arrivals->taker(*response.message))
                arrivals->taken = response.message;
        },
        Qt::DirectConnection);
}

VBinderCmdHandler::~VBinderCmdHandler()
{
    disconnect(m_arrivalConnection);
    setArrivalTaker({});
}

void VBinderCmdHandler::setArrivalTaker(ArrivalTaker taker)
{
    const std::lock_guard lock(m_arrivals->mutex);
    m_arrivals->taker = std::move(taker);
    m_arrivals->taken.reset();
}

void VBinderCmdHandler::onRecvVBinderPacket(const QByteArray& packet, bool writesNow)
{
    if (packet.isEmpty())
        qWarning("msg is null!!!");
    else if (!isOsTransferStart())
        return;
    else if (writesNow)
        m_queue.pushAndSend(UsbCommand::sizedRecord(asBytes(packet)));
    else
        m_queue.push(UsbCommand::sizedRecord(asBytes(packet)));
}

bool VBinderCmdHandler::deliver(const QSharedPointer<bytes>& response)
{
    {
        const std::lock_guard lock(m_arrivals->mutex);
        if (m_arrivals->taken == response) {
            m_arrivals->taken.reset();
            return true;
        }
    }
    emit receiveBinderData(response);
    return true;
}
