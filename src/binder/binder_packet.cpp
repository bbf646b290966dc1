#include "binder/binder_packet.h"

#include "core/byte_reader.h"
#include "device/link/usb_command.h"

#include <QBuffer>
#include <QCborStreamWriter>
#include <QDataStream>

#include <stdexcept>

namespace {

using UsbCommand::kResponseHeaderSize;

enum class HostFlag : quint8 { Call = 0, Reply = 1 };

QByteArray encodePacket(HostFlag flag, qint64 callId, const QCborMap& body)
{
    QByteArray packet;
    QBuffer buffer(&packet);
    buffer.open(QIODevice::WriteOnly);

    QDataStream header(&buffer);
    header.setByteOrder(QDataStream::LittleEndian);
    header << flag << callId;

    QCborStreamWriter writer(&buffer);
    body.toCborValue().toCbor(writer);
    return packet;
}

/// The map at the start of `encoded`, if that is what it holds.
std::optional<QCborMap> readMap(ByteView encoded)
{
    // For a truncated item Qt still returns the part it could read, so the error decides. The parser
    // reads the packet where it lies: the body's byte strings, pieces of files, are copied once into
    // the decoded value rather than first into a copy of the whole packet.
    const QByteArray unowned
        = QByteArray::fromRawData(reinterpret_cast<const char*>(encoded.data()), std::ssize(encoded));
    QCborParserError parsing;
    const QCborValue body = QCborValue::fromCbor(unowned, &parsing);
    if (parsing.error != QCborError::NoError || !body.isMap())
        return std::nullopt;
    return body.toMap();
}

} // namespace

void splitBinderResponse(ByteView response, const std::function<void(ByteView)>& onPacket)
{
    ByteReader reader(response);
    if (reader.remaining() < kResponseHeaderSize)
        throw std::runtime_error("recevice data size < 13");
    reader.skip(kResponseHeaderSize);

    while (reader.remaining() >= sizeof(quint32)) {
        const quint32 length = reader.u32();
        if (length == 0)
            throw std::runtime_error("no packLens");
        if (length > reader.remaining())
            throw std::runtime_error("packSize < packLens");
        onPacket(reader.take(length));
    }
}

BinderResponsePack decodeBinderPacket(ByteView packet)
{
    using Flag = BinderResponsePack::Flag;

    if (packet.empty())
        throw std::runtime_error("Received empty data");

    ByteReader reader(packet);
    BinderResponsePack pack;
    pack.flag = Flag{reader.u8()};
    if (pack.flag > Flag::OneWayCall)
        throw std::runtime_error("Failed to read flag byte");
    if (pack.flag != Flag::OneWayCall) {
        if (reader.remaining() < sizeof(pack.callId))
            throw std::runtime_error("Packet ends inside its call id");
        pack.callId = reader.i64();
    }

    const ByteView encoded = reader.rest();
    std::optional<QCborMap> body = readMap(encoded);
    if (!body && pack.flag == Flag::OneWayCall && encoded.size() > sizeof(pack.callId)
        && readMap(encoded.subspan(sizeof(pack.callId)))) {
        // A stick that took the call ids of the other flags for a part of every packet.
        throw std::runtime_error("DEVICE REQUEST Data isn't cborMap: a one-way call (flag 2) has no call id, "
                                 "and this one's map follows 8 bytes of one");
    }
    if (!body) {
        throw std::runtime_error(pack.flag == Flag::Reply ? "DEVICE RESPONE Data isn't cborMap"
                                                          : "DEVICE REQUEST Data isn't cborMap");
    }
    pack.map = *std::move(body);
    return pack;
}

QByteArray encodeBinderCall(qint64 callId, qint64 objectId, int functionIndex, const QCborArray& arguments)
{
    using namespace binder_key;
    return encodePacket(HostFlag::Call, callId,
                        {{ObjectId, objectId}, {FunctionIndex, functionIndex}, {Arguments, arguments}});
}

QByteArray encodeBinderReply(qint64 callId, bool ok, const QCborArray& result, const QCborMap& error)
{
    using namespace binder_key;
    return encodePacket(HostFlag::Reply, callId,
                        ok ? QCborMap{{Succeeded, true}, {Result, result}}
                           : QCborMap{{Succeeded, false}, {Error, error}});
}
