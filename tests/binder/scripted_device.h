#pragma once

#include "binder/binder_proxy.h"
#include "binder/vbinder.h"
#include "support/support.h"

#include <condition_variable>
#include <deque>

/// A packet that the host has sent.
struct HostPacket {
    QByteArray raw;
    bool isCall = false;
    qint64 callId = 0;
    QCborMap body;

    bool succeeded() const { return body[1].toBool(); }
    QCborValue result() const { return body[2][1]; }
};

inline QCborArray typed(const char* wireName, const QCborValue& value)
{
    return {wireName, value};
}

inline QCborArray intArg(const QCborValue& value)
{
    return typed("java.lang.Integer", value);
}

inline QCborArray longArg(const QCborValue& value)
{
    return typed("java.lang.Long", value);
}

inline QCborArray textArg(const QString& value)
{
    return typed("java.lang.String", value);
}

inline QCborArray referenceTo(const QString& descriptor, const QCborValue& id)
{
    return typed("com.varnel.vorda.vbinder.IInterface", QCborMap{{1, descriptor}, {2, id}});
}

/// Plays the device directly on an endpoint's slot and signal, so that a test decides every byte
/// and the moment at which it arrives. Thread-safe.
class ScriptedDevice {
public:
    explicit ScriptedDevice(VBinder* binder);

    /// Lets `answer` see each call of the host on the caller's own thread, in place of takePacket().
    void onHostCall(std::function<void(const HostPacket&)> answer) { m_answer = std::move(answer); }
    /// Answers every call of the host with this reply map.
    void alwaysReply(const QCborMap& reply);

    /// The oldest packet from the host, waited for.
    HostPacket takePacket();
    bool hasPacket();

    static QByteArray packet(quint8 flag, qint64 callId, const QCborValue& body);
    static QByteArray response(const QByteArrayList& packets);
    void deliver(const QByteArray& packet) { m_binder->receviceDeviceMessage(response({packet})); }

    void reply(qint64 callId, const QCborArray& result)
    {
        deliver(packet(0, callId, QCborMap{{1, true}, {2, result}}));
    }
    void send(qint64 objectId, int function, const QCborArray& arguments = {});
    void sendOneWay(qint64 objectId, int function, const QCborArray& arguments = {});
    HostPacket call(qint64 objectId, int function, const QCborArray& arguments = {});

private:
    void receive(const QByteArray& raw);

    VBinder* const m_binder;
    std::function<void(const HostPacket&)> m_answer;
    std::atomic<qint64> m_nextCallId = 1;

    std::mutex m_mutex; ///< Guards m_packets.
    std::condition_variable m_arrived;
    std::deque<HostPacket> m_packets;
};

/// A proxy of any device object.
class AnyProxy : public BinderProxy {
public:
    using BinderProxy::BinderProxy;
    using BinderProxy::invokeRemote;
    using BinderProxy::invokeRemoteVoid;
    using BinderProxy::postRemote;
};

/// An endpoint whose calls do not time out on a slow machine, and the device at its other end.
class BinderTest : public testing::Test {
protected:
    explicit BinderTest(std::chrono::milliseconds callTimeout = kPatience)
        : binder(VBinder::create(callTimeout))
    {
    }

    void TearDown() override
    {
        if (binder)
            binder->close();
    }

    LogCapture log;
    QSharedPointer<VBinder> binder;
    ScriptedDevice device{binder.data()};
};
