#include "binder/vbinder.h"

#include "binder/binder_host_object.h"
#include "core/log_text.h"
#include "device/link/vbinder_cmd_handler.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QThread>

namespace {

/// What a host function has reported about the device call that its thread is running.
struct BinderCallContext {
    bool ok = true;
    QCborMap error;
    std::function<void()> afterReply;
};

thread_local BinderCallContext* currentCall = nullptr;

/// The typed pair of the result. Throws when the call fails.
QCborArray invoke(BinderHostObject* object, const QCborMap& request)
{
    if (!object)
        throw std::runtime_error("not find object ptr");
    const InterfaceTable& table = object->interfaceTable();
    if (table.functions.empty())
        throw std::runtime_error("not find function List");

    const qint64 index = decodeInteger(request[binder_key::FunctionIndex]).value_or(0);
    const BinderFunctionEntry* function = table.find(index);
    if (!function)
        throw std::runtime_error("the list cannot find the " + std::to_string(index));

    const QCborArray arguments = request[binder_key::Arguments].toArray();
    if (!function->checkArgs(arguments))
        throw std::runtime_error("invoke args don't match true args");

    const std::optional<QCborArray> result = function->dispatch(*object, arguments);
    if (!result)
        throw std::runtime_error("invoke failed");
    return *result;
}

} // namespace

QSharedPointer<VBinder> VBinder::create(std::chrono::milliseconds callTimeout)
{
    return {new VBinder(callTimeout), &VBinder::destroy};
}

VBinder::VBinder(std::chrono::milliseconds callTimeout)
    : m_callTimeout(callTimeout)
    , m_executor(this)
{
    connect(&m_executor, &CallExecutor::congestionChanged, this, &VBinder::congestionChanged,
            Qt::DirectConnection);
}

VBinder::~VBinder()
{
    qInfo() << "Vbinder Delete";
    close();
}

void VBinder::destroy(VBinder* binder)
{
    const QThread* home = binder->thread();
    if (home && home != QThread::currentThread() && home->isRunning())
        binder->deleteLater();
    else if (binder->isPoolThread()) // the destructor waits for the pool, so it would wait for itself
        QThreadPool::globalInstance()->start([binder] { delete binder; });
    else
        delete binder;
}

void VBinder::attach(VBinderCmdHandler* handler)
{
    // Decoding takes no longer than passing the response on to another thread would.
    connect(
        handler, &VBinderCmdHandler::receiveBinderData, this,
        [this](const QSharedPointer<bytes>& response) { receiveResponse(*response); }, Qt::DirectConnection);
    // The handler's queue takes packets on any thread, and holds the sender back when it is full.
    connect(this, &VBinder::sendToDevice, handler, &VBinderCmdHandler::onRecvVBinderPacket,
            Qt::DirectConnection);
    handler->setArrivalTaker([this](ByteView response) { return takeRepliesOnArrival(response); });
    connect(this, &VBinder::congestionChanged, handler, &VBinderCmdHandler::setReadPaused,
            Qt::QueuedConnection);
}

void VBinder::detach(VBinderCmdHandler* handler)
{
    handler->setArrivalTaker({});
}

void VBinder::close()
{
    m_stop.request_stop();
    m_pendingCalls.close();
    m_executor.waitForDone();
    const std::unique_lock lastPacketHasLeft(m_sending);
}

PendingCall VBinder::startCall(qint64 objectId, int functionIndex, const QCborArray& arguments,
                               Sending sending)
{
    // The call is pending before it leaves, because the reply can overtake the return from send().
    const qint64 callId = m_nextCallId++;
    PendingCall call(m_pendingCalls, callId, m_callTimeout);
    send(encodeBinderCall(callId, objectId, functionIndex, arguments), sending == Sending::FromCaller);
    return call;
}

QCborMap VBinder::call(qint64 objectId, int functionIndex, const QCborArray& arguments)
{
    const qint64 callId = m_nextCallId++;
    PendingCall pending(m_pendingCalls, callId, m_callTimeout);
    // This thread sends nothing more until the reply has come, so rather than hand its packet to the
    // handler's thread it writes it itself, together with what others queued before it.
    send(encodeBinderCall(callId, objectId, functionIndex, arguments), true);
    return pending.waitForReply();
}

qint64 VBinder::sendCall(qint64 objectId, int functionIndex, const QCborArray& arguments)
{
    const qint64 callId = m_nextCallId++;
    m_pendingCalls.addUnawaited(callId);
    send(encodeBinderCall(callId, objectId, functionIndex, arguments));
    return callId;
}

void VBinder::releaseObject(qint64 id, bool quiet)
{
    m_objects.remove(id);
    if (!quiet)
        emit cancelObjectSignal(id);
}

void VBinder::setCallFailed()
{
    if (currentCall)
        currentCall->ok = false;
}

void VBinder::setCallError(const QString& className, const QString& message, const QCborArray& detail)
{
    using namespace binder_key;
    if (currentCall)
        currentCall->error = {{ClassName, className}, {Message, message}, {Detail, detail}};
}

bool VBinder::hasCallFailed()
{
    return currentCall && !currentCall->ok;
}

void VBinder::afterReply(std::function<void()> step)
{
    if (currentCall)
        currentCall->afterReply = std::move(step);
    else
        step();
}

void VBinder::receviceDeviceMessage(const QByteArray& response)
{
    receiveResponse(asBytes(response));
}

void VBinder::receiveResponse(ByteView response)
{
    if (m_stop.stop_requested())
        return;
    try {
        splitBinderResponse(response, [this](ByteView packet) { receivePacket(packet); });
    } catch (const std::exception& error) {
        // The bytes themselves may be keys or the contents of files.
        qWarning() << "error message:" << response.size() << "bytes";
        qWarning() << "Recevice Device Message Error:" << logText(error.what());
    }
}

bool VBinder::takeRepliesOnArrival(ByteView response)
{
    // A device call may have to wait for the link before it is refused, which the receiving thread
    // must never do. Whatever is not taken, damaged responses too, takes the usual way.
    if (std::ssize(response) > kMaxRepliesTakenOnArrival || m_stop.stop_requested())
        return false;
    bool onlyReplies = true;
    try {
        splitBinderResponse(response, [&onlyReplies](ByteView packet) {
            onlyReplies = onlyReplies && packet.front() == quint8(BinderResponsePack::Flag::Reply);
        });
    } catch (const std::runtime_error&) {
        return false;
    }
    if (onlyReplies)
        receiveResponse(response);
    return onlyReplies;
}

void VBinder::receiveBusinessVersion(int version)
{
    m_businessVersion = version;
}

void VBinder::receivePacket(ByteView packet)
{
    try {
        const BinderResponsePack pack = decodeBinderPacket(packet);
        if (pack.flag == BinderResponsePack::Flag::Reply)
            matchReply(pack);
        else
            queueRequest(pack, std::ssize(packet));
    } catch (const std::exception& error) {
        qCritical().nospace() << "RecevingRunnabel error >> " << logText(error.what())
                              << "; dropped a packet of " << packet.size() << " bytes";
    }
}

void VBinder::matchReply(const BinderResponsePack& reply)
{
    if (!m_pendingCalls.complete(reply.callId, reply.map))
        throw std::runtime_error("not correspond to callId");
    emit receptionCompleted(reply);
}

void VBinder::queueRequest(const BinderResponsePack& request, qsizetype packetSize)
{
    // The id is resolved on arrival, so the calls that were sent before a release still find their object.
    const ObjectRegistry::Target target
        = m_objects.findObject(decodeInteger(request.map[binder_key::ObjectId]).value_or(kBootstrapObjectId));
    const auto run = [this, request, object = target.object] { handleRequest(request, object); };
    if (m_executor.start(run, packetSize, target.sequence))
        return;

    const QString reason = QStringLiteral("too many device calls are waiting");
    // Answered here, since none of the pool's threads may be free; sending waits only while the
    // link's own queue is full.
    if (request.flag == BinderResponsePack::Flag::Call) {
        using namespace binder_key;
        sendReply(false, request.callId, {},
                  {{ClassName, QStringLiteral("java.lang.IllegalStateException")},
                   {Message, reason},
                   {Detail, QCborArray()}});
    }
    throw std::runtime_error(reason.toStdString());
}

void VBinder::handleRequest(const BinderResponsePack& request, const QWeakPointer<BinderHostObject>& target)
{
    if (m_stop.stop_requested())
        return;

    BinderCallContext context;
    const QScopedValueRollback running(currentCall, &context);
    const QSharedPointer<BinderHostObject> object = target.toStrongRef(); // for the step after the reply too
    QCborArray result;
    try {
        result = invoke(object.data(), request.map);
    } catch (const AllowanceExceeded&) {
        context.ok = false; // logged when the allowance ran out
    } catch (const std::exception& error) {
        qCritical() << "Device call host request failed:" << logText(error.what());
        context.ok = false;
    }
    if (request.flag == BinderResponsePack::Flag::Call)
        sendReply(context.ok, request.callId, result, context.error);
    if (!context.ok || !context.afterReply)
        return;
    currentCall = nullptr; // the step's own calls are not part of the one answered
    try {
        context.afterReply();
    } catch (const std::exception& error) {
        qCritical() << "The step after the reply to a device call failed:" << logText(error.what());
    }
}

void VBinder::sendReply(bool ok, qint64 callId, const QCborArray& result, const QCborMap& error)
{
    send(encodeBinderReply(callId, ok, result, error));
}

void VBinder::send(const QByteArray& packet, bool writesNow)
{
    const std::shared_lock sending(m_sending);
    if (!m_stop.stop_requested())
        emit sendToDevice(packet, writesNow);
}
