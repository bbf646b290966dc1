#include "endpoint.h"

#include "stick.h"
#include "system.h"
#include "wire.h"

#include <QBuffer>
#include <QCborStreamWriter>

namespace binder {
namespace {

constexpr qint64 kBootstrapId = 0;
constexpr qint64 kServiceManagerId = 1;
/// A quarter of what the host takes in one answer. The host asks again as an answer begins to come, so
/// the line stays busy, and it can start on the first calls of a smaller one sooner.
constexpr qsizetype kResponseBytes = 1024 * 1024;

namespace fromHost {
enum : quint8 { Call = 0, Reply = 1 };
}
namespace toHost {
enum : quint8 { Reply = 0, Call = 1, OneWayCall = 2 };
}

qint64 idIn(const QCborValue& reference, const QString& descriptor)
{
    if (reference[1] != descriptor || reference[2].toInteger() >= 0)
        throw std::runtime_error("not a reference to a host object of " + descriptor.toStdString());
    return reference[2].toInteger();
}

QCborArray argumentsFrom(const QJsonObject& command)
{
    if (command.contains("cbor"))
        return QCborValue::fromCbor(QByteArray::fromHex(command["cbor"].toString().toLatin1())).toArray();

    QCborArray arguments;
    for (const QJsonValue value : command["args"].toArray())
        arguments.append(value.isString() ? typed(value.toString())
                         : value.isBool() ? typed(value.toBool())
                                          : typed(value.toInt()));
    return arguments;
}

QJsonObject describeReply(const QCborValue& reply)
{
    return {{"ok", reply[1].isTrue()},
            {"result", reply[2][1].toJsonValue()},
            {"cbor", QString(QCborValue(reply).toCbor().toHex())}};
}

const RegisterProtocol<Endpoint> registration;

} // namespace

HostObject::HostObject(Endpoint& endpoint, qint64 id)
    : m_endpoint(&endpoint)
    , m_id(id)
{
}

HostObject::HostObject(Endpoint& endpoint, const QCborValue& reference, const QString& descriptor)
    : HostObject(endpoint, idIn(reference, descriptor))
{
}

void HostObject::release() const
{
    m_endpoint->callOneWay(kBootstrapId, 1, {typed(m_id)});
}

Call HostObject::send(int function, const QCborArray& arguments) const
{
    return m_endpoint->call(m_id, function, arguments);
}

Endpoint::Endpoint(Stick& stick)
    : m_stick(stick)
    , m_toHost(stick.channel().stream(code::BinderToHost))
    , m_nextObjectId(kServiceManagerId + 1)
{
    const auto getServiceManager = [this](const QCborArray&) {
        if (m_stick.setting("noServiceManager").toBool())
            throw std::runtime_error("no service manager");
        return reference("com.varnel.vorda.vbinder.IServiceManager", kServiceManagerId);
    };
    const auto getService = [this](const QCborArray& values) { return findService(values[0].toString()); };
    m_objects[kBootstrapId] = {{{2, {{}, getServiceManager}}}, "bootstrap"};
    m_objects[kServiceManagerId] = {{{1, {{type::kString}, getService}}}, "serviceManager"};

    m_toHost.setBatchLimit(kResponseBytes);
    stick.channel().listen(code::BinderFromHost, std::bind_front(&Endpoint::onRecords, this));
    connect(&stick.protocol<System>(), &System::serverReset, this, &Endpoint::reset);
    connect(&stick, &Stick::modeChanged, this, &Endpoint::reset);

    stick.onControlAsync("binder-call", std::bind_front(&Endpoint::callByControl, this));
    stick.onControl("binder-objects", [this](const QJsonObject&) {
        QJsonObject ids;
        for (const auto& [name, id] : m_hostObjects)
            ids[name] = QString::number(id);
        return ids;
    });
}

Endpoint::~Endpoint()
{
    for (const auto& [id, call] : std::exchange(m_calls, {}))
        call.abandon();
}

void Endpoint::addService(const QString& name, Object service)
{
    m_objects[addObject(std::move(service))].service = name;
}

qint64 Endpoint::addObject(Object object)
{
    m_objects[m_nextObjectId].functions = std::move(object);
    return m_nextObjectId++;
}

Function Endpoint::keepHostObject(const QString& name, const QString& descriptor,
                                  const QStringList& furtherParameters)
{
    const auto keep = [=, this](const QCborArray& values) {
        m_hostObjects.erase(name);
        if (!values[0].isNull())
            m_stick.guard([&] { m_hostObjects.emplace(name, idIn(values[0], descriptor)); });
        return unit();
    };
    return {QStringList{type::kInterface} + furtherParameters, keep};
}

Call Endpoint::call(qint64 objectId, int function, const QCborArray& arguments)
{
    const qint64 callId = m_nextCallId++;
    send(wire::le<quint8>(toHost::Call) + wire::le(callId), {{1, objectId}, {2, function}, {3, arguments}});
    return m_calls[callId];
}

void Endpoint::callOneWay(qint64 objectId, int function, const QCborArray& arguments)
{
    send(wire::le<quint8>(toHost::OneWayCall), {{1, objectId}, {2, function}, {3, arguments}});
}

void Endpoint::onRecords(const QByteArray& records)
{
    // Read where they lie: the pieces of a file are copied once more, into the values, and no further.
    for (wire::Reader reader(records); !reader.atEnd();)
        onPacket(reader.sizedView());
}

void Endpoint::onPacket(QByteArrayView packet)
{
    wire::Reader reader(QByteArray::fromRawData(packet.data(), packet.size()));
    const auto flag = reader.le<quint8>();
    const auto callId = reader.le<qint64>();
    const QByteArrayView cbor = reader.restView();
    QCborParserError parsing;
    const QCborValue body = QCborValue::fromCbor(QByteArray::fromRawData(cbor.data(), cbor.size()), &parsing);
    if (flag > fromHost::Reply || parsing.error != QCborError::NoError || !body.isMap())
        throw std::runtime_error("malformed binder packet");

    if (flag == fromHost::Call)
        send(wire::le<quint8>(toHost::Reply) + wire::le(callId), execute(body.toMap()));
    else if (const auto waiting = m_calls.extract(callId))
        waiting.mapped().complete(body.toMap());
}

QCborMap Endpoint::execute(const QCborMap& request)
{
    try {
        const Entry& object = m_objects.at(request[1].toInteger());
        const int index = int(request[2].toInteger());
        const Function function = object.functions.at(index); // a copy, as it may remove its object
        const QCborArray values = checkedValues(function, request[3].toArray());
        if (!object.service.isEmpty())
            m_stick.record(
                "binder",
                {{"service", object.service}, {"function", index}, {"arguments", values.toJsonArray()}});
        return {{1, true}, {2, function.run(values)}};
    } catch (const std::exception& error) {
        return {{1, false},
                {3, QCborMap{{1, "java.lang.IllegalStateException"}, {2, error.what()}, {3, QCborArray()}}}};
    }
}

QCborArray Endpoint::checkedValues(const Function& function, const QCborArray& arguments)
{
    QStringList types;
    QCborArray values;
    for (const QCborValue& argument : arguments) {
        types.append(argument.isNull() ? type::kInterface : argument[0].toString());
        values.append(argument.isNull() ? argument : argument[1]);
    }
    const bool fit = m_stick.guard([&] {
        if (types != function.parameters)
            throw std::runtime_error("wrong binder arguments: " + types.join(", ").toStdString());
    });
    if (!fit)
        throw std::runtime_error("wrong arguments");
    return values;
}

QCborValue Endpoint::findService(const QString& name) const
{
    const bool isMissing = name.isEmpty() || m_stick.setting("missingServices").toArray().contains(name);
    for (const auto& [id, object] : m_objects) {
        if (object.service == name && !isMissing)
            return reference(name, id);
    }
    throw std::runtime_error("no such service");
}

qint64 Endpoint::hostObjectId(const QString& name) const
{
    const auto kept = m_hostObjects.find(name);
    if (kept == m_hostObjects.end())
        throw std::runtime_error("the host has handed no object to " + name.toStdString());
    return kept->second;
}

void Endpoint::send(const QByteArray& header, const QCborMap& body)
{
    // Encoded in place: at the line rate of USB 3 every copy of a file's pieces shows.
    QByteArray record = wire::le<quint32>(0) + header;
    {
        QBuffer buffer(&record);
        buffer.open(QIODevice::WriteOnly | QIODevice::Append);
        QCborStreamWriter writer(&buffer);
        body.toCborValue().toCbor(writer);
    }
    qToLittleEndian(quint32(record.size() - sizeof(quint32)), record.data());
    if (!m_toHost.push(record))
        throw std::runtime_error("the host does not read its binder packets");
}

void Endpoint::reset()
{
    m_hostObjects.clear();
    std::erase_if(m_objects, [](const auto& entry) { return entry.second.service.isEmpty(); });
    for (const auto& [id, call] : std::exchange(m_calls, {}))
        call.complete({});
    emit wasReset();
}

Job Endpoint::callByControl(QJsonObject arguments, ControlServer::Reply)
{
    const QString object = arguments.value("object").toVariant().toString();
    bool isId = false;
    qint64 id = object.toLongLong(&isId);
    if (!isId)
        id = hostObjectId(object);

    const int function = arguments.value("function").toInt();
    if (arguments.value("oneWay").toBool()) {
        callOneWay(id, function, argumentsFrom(arguments));
        co_return QJsonObject();
    }
    const Call sent = call(id, function, argumentsFrom(arguments));
    co_return describeReply(co_await sent.reply());
}

} // namespace binder
