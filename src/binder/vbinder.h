#pragma once

#include "binder/allowance.h"
#include "binder/binder_packet.h"
#include "binder/call_executor.h"
#include "binder/object_registry.h"
#include "binder/pending_calls.h"

#include <QObject>
#include <QSharedPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <shared_mutex>
#include <stop_token>

class VBinderCmdHandler;

/// The host's end of the remote calls of one device session, shared by all its binder objects.
///
/// Small responses that hold only replies are decoded on the thread that receives them, which wakes
/// their callers at once. The slot that receives the others decodes them on the thread of the command
/// handler that delivers them; it waits only to refuse a device call beyond the backlog, while the
/// link's queue is full. Calls from the device run on a pool. Everything else may be used from any
/// thread.
class VBinder : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCallTimeout{5000};
    /// Host objects that functions have returned to the device and that it has not released.
    static constexpr size_t kMaxChildObjects = 4096;
    /// Files and folder listings that such objects keep open for the device.
    static constexpr size_t kMaxOpenFiles = 512;

    /// The last reference may drop on any thread.
    static QSharedPointer<VBinder> create(std::chrono::milliseconds callTimeout = kCallTimeout);

    /// Beyond this, a response of replies waits for the handler's thread, so that decoding it does not
    /// hold up the responses of other streams.
    static constexpr qsizetype kMaxRepliesTakenOnArrival = 16 << 10;

    /// Sends and receives through `handler`, which must live until close() has returned. Until
    /// detach() has returned, this endpoint must live too.
    void attach(VBinderCmdHandler* handler);
    /// Once this returns, the handler's receiving thread calls nothing of this endpoint. Any thread.
    static void detach(VBinderCmdHandler* handler);

    /// Ends the session: waiting callers fail at once, nothing more is sent or run, and the calls
    /// that are running are waited for.
    void close();
    /// Stopped by close(). A host function that waits for something must also wait for this.
    std::stop_token stopToken() const { return m_stop.get_token(); }

    /// How a call that is not waited for leaves.
    enum class Sending {
        Queued,     ///< on the handler's turn, in one command with what others queue meanwhile
        FromCaller, ///< written by the calling thread at once, with what waits before it
    };

    /// Sends a call whose reply the result waits for. A thread whose work is to send, such as a transfer's,
    /// writes its calls itself: handing each to the handler's thread would only add a change of thread.
    PendingCall startCall(qint64 objectId, int functionIndex, const QCborArray& arguments,
                          Sending sending = Sending::Queued);
    /// Sends a call and waits for its reply: empty after the time-out or the end of the session.
    QCborMap call(qint64 objectId, int functionIndex, const QCborArray& arguments);
    /// Sends a call whose reply is dropped, and returns its id.
    qint64 sendCall(qint64 objectId, int functionIndex, const QCborArray& arguments);

    /// Takes an id away from the device. The object lives on for as long as its owner keeps it.
    void releaseObject(qint64 id, bool quiet);
    ObjectRegistry& objects() { return m_objects; }
    /// What the device may have the host hold for it in this session.
    Allowance& childObjects() { return m_childObjects; }
    Allowance& openFiles() { return m_openFiles; }

    /// 0 until the device has told it.
    int businessVersion() const { return m_businessVersion; }
    bool isPoolThread() const { return m_executor.isPoolThread(); }
    /// After `close`, every call fails at once.
    bool isClosed() const { return m_stop.stop_requested(); }

    /// Makes the device call that this thread is running fail, whatever its function returns.
    static void setCallFailed();
    /// Says why, should the call fail, in the form of an exception of the device's runtime.
    static void setCallError(const QString& className, const QString& message, const QCborArray& detail = {});
    static bool hasCallFailed();
    /// Runs `step` on this thread once the reply to the device call that it runs is queued on the link,
    /// if that reply tells of success: for work that the device must not see before the answer. Outside
    /// a device call it runs at once.
    static void afterReply(std::function<void()> step);

public slots:
    /// Takes one command-18 response, its header included.
    void receviceDeviceMessage(const QByteArray& response);
    void receiveBusinessVersion(int version);

signals:
    /// Emitted on the thread that calls or replies. With `writesNow` the packet and what waits before it
    /// are to be written from that thread at once, as one that waits for its reply next sends nothing more
    /// meanwhile, and one that only sends may as well wait for the link itself.
    void sendToDevice(const QByteArray& packet, bool writesNow);
    void receptionCompleted(const BinderResponsePack& reply);
    void cancelObjectSignal(qint64 objectId);
    /// While true, the device sends calls faster than they are run and the link should stop
    /// reading. Connect it queued.
    void congestionChanged(bool congested);

private:
    explicit VBinder(std::chrono::milliseconds callTimeout);
    ~VBinder() override;
    static void destroy(VBinder* binder);

    void receiveResponse(ByteView response);
    /// Whether the response held only replies and has been taken.
    bool takeRepliesOnArrival(ByteView response);
    void receivePacket(ByteView packet);
    void matchReply(const BinderResponsePack& reply);
    void queueRequest(const BinderResponsePack& request, qsizetype packetSize);
    void handleRequest(const BinderResponsePack& request, const QWeakPointer<BinderHostObject>& target);
    void sendReply(bool ok, qint64 callId, const QCborArray& result, const QCborMap& error);
    void send(const QByteArray& packet, bool writesNow = false);

    const std::chrono::milliseconds m_callTimeout;
    std::atomic<qint64> m_nextCallId = 1;
    std::atomic<int> m_businessVersion = 0;
    std::stop_source m_stop;
    std::shared_mutex m_sending; ///< Shared while a packet is sent, so that close() can wait for that.
    ObjectRegistry m_objects;
    Allowance m_childObjects{QStringLiteral("objects"), kMaxChildObjects};
    Allowance m_openFiles{QStringLiteral("open files"), kMaxOpenFiles};
    PendingCalls m_pendingCalls;
    CallExecutor m_executor;
};
