#include "device/link/usb_cmd_handler.h"

using UsbCommand::Answers;

namespace {

const QString kUnbuilt = QStringLiteral("command message is empty");

CmdRespType responseTypeOf(CmdRespType command)
{
    return command == CmdRespType::Security ? CmdRespType::SecurityReply : command;
}

} // namespace

UsbCmdHandler::UsbCmdHandler(QSharedPointer<UsbIo> usbIo, QSharedPointer<UsbCmdRouter> router)
    : m_usbIo(std::move(usbIo))
    , m_router(std::move(router))
{
    m_responseTimer.setSingleShot(true);
    m_responseTimer.setInterval(kResponseTimeout);
    // Queued, so that an answer which came while this thread was busy is seen before its time-out.
    connect(&m_responseTimer, &QTimer::timeout, this, [this] {
        const auto timeOut = [this, sequence = m_pending->sequence] { onTimedOut(sequence); };
        QMetaObject::invokeMethod(this, timeOut, Qt::QueuedConnection);
    });
}

UsbCmdHandler::~UsbCmdHandler()
{
    for (const std::optional<Pending>* request : {&m_pending, &m_arriving}) {
        if (*request)
            m_router->unregisterRequest((*request)->sequence);
    }
}

void UsbCmdHandler::setOsTransferStart(bool started)
{
    if (m_transferStarted.exchange(started) != started)
        emit OsTransferStartChanged(started);
}

void UsbCmdHandler::cancelPendingRequest()
{
    if (m_arriving) {
        m_router->unregisterRequest(m_arriving->sequence);
        m_arriving.reset();
    }
    if (!m_pending)
        return;
    m_responseTimer.stop();
    m_router->unregisterRequest(m_pending->sequence);
    m_pending.reset();
    emit WaitingRespChanged(false);
}

void UsbCmdHandler::submit(Request request)
{
    if (m_pending) {
        request.onFailure("another command response is still pending");
        return;
    }
    const CmdRespType type = responseTypeOf(request.command);
    const UsbCmdRoute* route = m_router->route(type);
    connect(route, &UsbCmdRoute::responded, this, &UsbCmdHandler::onResponded,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    const bool announced = request.onAnswerBegun && request.answers == Answers::One;
    if (announced)
        connect(route, &UsbCmdRoute::began, this, &UsbCmdHandler::onAnswerBegun,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    const uint32_t sequence
        = m_router->registerRequest(type, request.answers == Answers::Continuous, announced);
    const bytes packet = UsbCommand::request(sequence, request.command, request.answers, request.payload);
    if (const std::optional<QString> failure = write(packet)) {
        m_router->unregisterRequest(sequence);
        request.onFailure(*failure);
        return;
    }

    if (request.timed)
        m_responseTimer.start();
    m_pending = Pending{sequence, std::move(request)};
    emit WaitingRespChanged(true);
}

void UsbCmdHandler::command(CmdRespType code, bytes payload, const QString& invalidAnswerText,
                            Completion completion)
{
    const auto complete = [completion = std::move(completion)](bool successful, const QString& reason) {
        if (completion)
            completion(successful, reason);
    };
    const auto onResponse = [complete, invalidAnswerText](const UsbResponse& response) {
        complete(response.succeeded(), response.succeeded() ? QString() : invalidAnswerText);
    };
    submit({.command = code,
            .payload = std::move(payload),
            .onResponse = onResponse,
            .onFailure = std::bind_front(complete, false)});
}

bool UsbCmdHandler::post(CmdRespType code, std::span<const uint8_t> payload)
{
    return notePosted(code,
                      write(UsbCommand::request(UsbCmdRouter::nextSequence(), code, Answers::None, payload)));
}

std::optional<bool> UsbCmdHandler::postUnlessBusy(CmdRespType code, std::span<const uint8_t> payload)
{
    const bytes packet = UsbCommand::request(UsbCmdRouter::nextSequence(), code, Answers::None, payload);
    if (packet.empty())
        return notePosted(code, kUnbuilt);
    const std::optional<UsbStatus> status = m_usbIo->writeRequestUnlessBusy(packet);
    if (!status)
        return std::nullopt;
    return notePosted(code, *status == UsbStatus::Ok
                                ? std::nullopt
                                : std::optional(QString("command send failed: %1").arg(describe(*status))));
}

bool UsbCmdHandler::notePosted(CmdRespType code, const std::optional<QString>& failure) const
{
    // A stick that is gone is logged once, by the receiver.
    if (failure && !isStickGone())
        qWarning("Command %d: %s", int(code), *failure == kUnbuilt ? "msg is null!!!" : qPrintable(*failure));
    return !failure;
}

std::optional<QString> UsbCmdHandler::write(const bytes& packet)
{
    if (packet.empty())
        return kUnbuilt;
    const UsbStatus status = m_usbIo->writeRequest(packet);
    if (status != UsbStatus::Ok)
        return QString("command send failed: %1").arg(describe(status));
    return std::nullopt;
}

void UsbCmdHandler::onAnswerBegun(uint32_t sequence, uint32_t payloadSize)
{
    if (!m_pending || m_pending->sequence != sequence || !m_pending->request.onAnswerBegun)
        return;
    // An answer that has begun cannot time out, and nothing is waited for until a next request.
    m_responseTimer.stop();
    if (m_arriving) // its answer broke off, and will not be dispatched
        m_router->unregisterRequest(m_arriving->sequence);
    m_arriving = std::exchange(m_pending, std::nullopt);
    emit WaitingRespChanged(false);
    const auto onAnswerBegun = m_arriving->request.onAnswerBegun; // which may make the next request
    onAnswerBegun(payloadSize);
}

void UsbCmdHandler::onResponded(const UsbResponse& response)
{
    if (m_arriving && m_arriving->sequence == response.sequence) {
        const auto onResponse = std::exchange(m_arriving, std::nullopt)->request.onResponse;
        onResponse(response);
        return;
    }
    if (!m_pending || m_pending->sequence != response.sequence)
        return;
    // A copy, as the callback may make the next request or destroy this handler.
    const auto onResponse = m_pending->request.onResponse;
    if (m_pending->request.answers != Answers::Continuous)
        cancelPendingRequest();
    onResponse(response);
}

void UsbCmdHandler::onTimedOut(uint32_t sequence)
{
    if (!m_pending || m_pending->sequence != sequence)
        return;
    const auto onFailure = std::move(m_pending->request.onFailure);
    cancelPendingRequest();
    onFailure(QString("response timeout after %1 ms").arg(m_responseTimer.interval()));
}
