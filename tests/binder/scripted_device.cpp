/*
 * Decodes what an endpoint emits and either hands it to the installed answer or queues it for the
 * test to take; the other way, it builds packets and delivers them in a response. A packet is a
 * flag byte, an eight-byte little-endian call id unless the flag is 2, and a CBOR body.
 */
#include "scripted_device.h"

#include <QtEndian>

namespace {

template <typename Integer>
QByteArray littleEndian(Integer value)
{
    QByteArray encoded(sizeof value, 0);
    qToLittleEndian(value, encoded.data());
    return encoded;
}

} // namespace

ScriptedDevice::ScriptedDevice(VBinder* binder)
    : m_binder(binder)
{
    // The direct connection runs receive() on whichever thread emits, so the queue needs its
    // mutex.
    QObject::connect(
        binder, &VBinder::sendToDevice, binder, [this](const QByteArray& raw) { receive(raw); },
        Qt::DirectConnection);
}

void ScriptedDevice::receive(const QByteArray& raw)
{
    // From the host, flag 0 is a call. From the device, 0 is a reply, 1 a call and 2 a one-way
    // call.
    const HostPacket sent{raw, raw[0] == 0, qFromLittleEndian<qint64>(raw.data() + 1),
                          QCborValue::fromCbor(raw.mid(9)).toMap()};
    // With an answer installed, calls bypass the queue, while the host's replies still go there.
    if (sent.isCall && m_answer)
        return m_answer(sent);

    const std::lock_guard lock(m_mutex);
    m_packets.push_back(sent);
    m_arrived.notify_all();
}

void ScriptedDevice::alwaysReply(const QCborMap& reply)
{
    onHostCall([this, reply](const HostPacket& call) { deliver(packet(0, call.callId, reply)); });
}

HostPacket ScriptedDevice::takePacket()
{
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, kPatience, [this] { return !m_packets.empty(); }))
        throw std::runtime_error("the host sent nothing");
    const HostPacket oldest = m_packets.front();
    m_packets.pop_front();
    return oldest;
}

bool ScriptedDevice::hasPacket()
{
    const std::lock_guard lock(m_mutex);
    return !m_packets.empty();
}

QByteArray ScriptedDevice::packet(quint8 flag, qint64 callId, const QCborValue& body)
{
    return littleEndian(flag) + (flag == 2 ? QByteArray() : littleEndian(callId)) + QCborValue(body).toCbor();
}

QByteArray ScriptedDevice::response(const QByteArrayList& packets)
{
    // Each packet follows its four-byte length, so packets of 5 and 9 bytes make 12 + 9 + 13 = 34
    // bytes.
    QByteArray data(12, 0);
    for (const QByteArray& packet : packets)
        data += littleEndian(static_cast<quint32>(packet.size())) + packet;
    return data;
}

void ScriptedDevice::send(qint64 objectId, int function, const QCborArray& arguments)
{
    deliver(packet(1, m_nextCallId++, QCborMap{{1, objectId}, {2, function}, {3, arguments}}));
}

void ScriptedDevice::sendOneWay(qint64 objectId, int function, const QCborArray& arguments)
{
    deliver(packet(2, 0, QCborMap{{1, objectId}, {2, function}, {3, arguments}}));
}

HostPacket ScriptedDevice::call(qint64 objectId, int function, const QCborArray& arguments)
{
    send(objectId, function, arguments);
    // This is the oldest packet, so it is the reply only if the queue was empty before the call.
    return takePacket();
}
