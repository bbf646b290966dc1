/*
 * Makes calls from the stick's side to objects of the host, by way of the stick's control
 * commands. Arguments and replies travel as CBOR in hex inside JSON.
 */
#include "support/binder/stick_binder.h"

QCborValue HostReply::value() const
{
    if (!ok())
        throw std::runtime_error("the host failed the call");
    return map[2][1];
}

StickBinder::StickBinder(const SimulatedStick& stick, const QString& service)
    : m_stick(&stick)
    , m_object(service)
{
}

StickBinder::StickBinder(const SimulatedStick& stick, qint64 objectId)
    : StickBinder(stick, QString::number(objectId))
{
}

bool StickBinder::isHandedOver() const
{
    return m_stick->control("binder-objects").contains(m_object);
}

void StickBinder::release() const
{
    // A service name is looked up for the id of its object. When m_object is no key of the table,
    // it is taken as the id itself, as for a StickBinder made from a number.
    const QString id = m_stick->control("binder-objects").value(m_object).toString(m_object);
    StickBinder(*m_stick, kBootstrapObjectId).call(1, id.toLongLong()).value();
}

HostReply StickBinder::send(int function, const QCborArray& arguments, bool oneWay) const
{
    const QJsonObject result = m_stick->controlWhileRunning(
        "binder-call", {{"object", m_object},
                        {"function", function},
                        {"cbor", QString(arguments.toCborValue().toCbor().toHex())},
                        {"oneWay", oneWay}});
    return {QCborValue::fromCbor(QByteArray::fromHex(result["cbor"].toString().toLatin1())).toMap()};
}
