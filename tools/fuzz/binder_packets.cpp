// The input is the payload of one binder response. Its calls go to an object with every type of parameter.

#include "binder/binder_host_object.h"
#include "binder/binder_proxy.h"
#include "binder/notification.h"
#include "binder/transfer_types.h"
#include "binder/vbinder.h"
#include "device/link/usb_command.h"
#include "fuzz/fuzz_target.h"
#include "support/locations.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

constexpr qint64 kEchoId = 1;
// What `checkSentPacket` skips to reach the CBOR body of a packet from the host.
constexpr qsizetype kHostHeaderSize = 9;

struct DeviceObject : BinderProxy {
    using BinderProxy::BinderProxy;
};

/// Sends back what it is given, so that whatever was decoded is encoded again.
class Echo : public BinderHostObject {
public:
    explicit Echo(QSharedPointer<VBinder> binder)
        : BinderHostObject(std::move(binder), kTable, kEchoId)
    {
    }

    static const InterfaceTable kTable;

private:
    template <typename T>
    T echo(const T& value)
    {
        return value;
    }
    // For types that are only decoded: without a return value, none of them is encoded again.
    template <typename T>
    void take(const T&)
    {
    }
};

// Each function takes one argument of its own type, so the function number in a packet chooses
// which decoder the argument meets.
const InterfaceTable Echo::kTable{
    .order = CallOrder::Arrival,
    .functions = {{1, &Echo::echo<bool>},
                  {2, &Echo::echo<int>},
                  {3, &Echo::echo<qint64>},
                  {4, &Echo::echo<double>},
                  {5, &Echo::echo<QString>},
                  {6, &Echo::echo<QByteArray>},
                  {7, &Echo::echo<Tarnix::Notification>},
                  {8, &Echo::echo<Tarnix::Notifications>},
                  {9, &Echo::take<StreamType>},
                  {10, &Echo::take<FlashTransferFileChooserType>},
                  {11, &Echo::take<QSharedPointer<DeviceObject>>}},
};

void checkSentPacket(const QByteArray& packet)
{
    // An empty or cut-off body fails here too, since it is no map.
    QCborParserError parsing;
    const QCborValue body = QCborValue::fromCbor(packet.mid(kHostHeaderSize), &parsing);
    check(parsing.error == QCborError::NoError && body.isMap(), "the host sends well-formed packets");
}

void run(ByteView input)
{
    {
        // The inner block lets go of the binder and the object before the deferred deletions below
        // are carried out.
        const QSharedPointer<VBinder> binder = VBinder::create();
        // Direct, so a packet is checked inside the call that sends it, without an event loop.
        QObject::connect(binder.data(), &VBinder::sendToDevice, binder.data(), checkSentPacket,
                         Qt::DirectConnection);
        const auto echo = makeBinderObject<Echo>(binder);
        // One call whose result is held and one whose result is not are made first, so that the
        // input can also be an answer to a call.
        const PendingCall awaited = binder->startCall(kBootstrapObjectId, 1, {});
        binder->sendCall(kBootstrapObjectId, 1, {});

        // Zeros take the place of the USB response header, so the input starts right at the
        // payload.
        binder->receviceDeviceMessage(QByteArray(UsbCommand::kResponseHeaderSize, 0) + toByteArray(input));
        echo->finishQueuedCalls();
        binder->close();
    }
    // No event loop runs between inputs, so objects waiting for `deleteLater` would otherwise pile
    // up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray record(const QByteArray& packet)
{
    // `run` passes its input on without framing it, so each seed has to bring its own record.
    return toByteArray(UsbCommand::sizedRecord(asBytes(packet)));
}

/// A call to each function of `Echo` that takes this argument.
QByteArrayList callsWith(const QCborValue& argument)
{
    QByteArrayList calls;
    for (const BinderFunctionEntry& function : Echo::kTable.functions) {
        // A function that would refuse the argument's type is left out.
        if (!function.checkArgs({argument}))
            continue;
        QByteArray call = encodeBinderCall(1, kEchoId, function.index(), {argument});
        // The packet was encoded as the host's own call; its first byte holds the flag, which is
        // changed to the one that marks a call arriving at the host.
        call[0] = char(BinderResponsePack::Flag::Call);
        calls.append(record(call));
    }
    return calls;
}

QByteArrayList seeds()
{
    QByteArrayList inputs = callsWith(encodeValue(true)) + callsWith(encodeValue(0.5));
    for (const QJsonValue known : vectorFile("binder.json")["packets"].toArray()) {
        // The host only receives what the device sends, so its own packets are no input.
        if (known["sender"] == "host")
            continue;
        const QByteArray packet = QByteArray::fromHex(known["packet"].toString().toLatin1());
        inputs.append(record(packet));
        const QCborMap body = decodeBinderPacket(asBytes(packet)).map;
        // A known packet thus gives itself as a seed, and for each of its arguments one call to
        // every `Echo` function that accepts it.
        for (const QCborValue argument : body[binder_key::Arguments].toArray())
            inputs += callsWith(argument);
    }
    return inputs;
}

} // namespace

const FuzzTarget kBinderPackets{"binder_packets", run, seeds};
