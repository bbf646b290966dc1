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

    // For a truncated item Qt still returns the part it could read, so the error decides. The parser
    // reads the packet where it lies: the body's byte strings, pieces of files, are copied once into
    // the decoded value rather than first into a copy of the whole packet.
    const ByteView encoded = reader.rest();
    const QByteArray unowned
        = QByteArray::fromRawData(reinterpret_cast<const char*>(encoded.data()), std::ssize(encoded));
    QCborParserError parsing;
    const QCborValue body = QCborValue::fromCbor(unowned, &parsing);
    if (parsing.error != QCborError::NoError || !body.isMap()) {
        throw std::runtime_error(pack.flag == Flag::Reply ? "DEVICE RESPONE Data isn't cborMap"
                                                          : "DEVICE REQUEST Data isn't cborMap");
    }
    pack.map = body.toMap();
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
