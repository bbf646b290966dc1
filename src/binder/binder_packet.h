#pragma once

#include "core/bytes.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>

#include <functional>

/// The keys of the maps in a binder packet; docs/protocol.md describes them.
namespace binder_key {
enum Call { ObjectId = 1, FunctionIndex = 2, Arguments = 3 };
enum Reply { Succeeded = 1, Result = 2, Error = 3 };
enum ErrorDetail { ClassName = 1, Message = 2, Detail = 3 };
enum Reference { Descriptor = 1, ReferencedId = 2, Revision = 3 };
} // namespace binder_key

/// One decoded packet from the device.
struct BinderResponsePack {
    enum class Flag : quint8 { Reply = 0, Call = 1, OneWayCall = 2 };

    Flag flag = Flag::Reply;
    qint64 callId = 0; ///< A one-way call has none.
    QCborMap map;
};

/// Hands each packet of a command-18 response to `onPacket`. Throws std::runtime_error at the
/// first damaged record; the packets before it have been handed over by then.
void splitBinderResponse(ByteView response, const std::function<void(ByteView)>& onPacket);

/// Throws std::runtime_error unless the packet is whole and well formed.
BinderResponsePack decodeBinderPacket(ByteView packet);

QByteArray encodeBinderCall(qint64 callId, qint64 objectId, int functionIndex, const QCborArray& arguments);
QByteArray encodeBinderReply(qint64 callId, bool ok, const QCborArray& result, const QCborMap& error);
