/*
 * Compares what the host sends and reads with the fixed packets in binder.json, byte for byte.
 * Helpers find a vector by name and cut out its packet, body or argument. The device side delivers
 * vectors to StandIn objects, which sit at the ids and function indices that the vectors use and
 * note what reaches them. Call ids are part of the bytes, so the order in which a test makes its
 * calls matters.
 */
#include "scripted_device.h"

#include "binder/binder_host_object.h"
#include "binder/init_service.h"
#include "binder/notification.h"
#include "binder/service_manager.h"
#include "binder/transfer_types.h"

#include <QJsonArray>

namespace {

// A name that is not there throws, so a typing error cannot pass as an empty packet.
QJsonObject vectorNamed(const QString& name)
{
    for (const QJsonValue entry : vectorFile("binder.json")["packets"].toArray()) {
        if (entry["name"] == name)
            return entry.toObject();
    }
    throw std::runtime_error("no such vector");
}

QByteArray packetOf(const QString& name)
{
    return QByteArray::fromHex(vectorNamed(name)["packet"].toString().toLatin1());
}

QCborValue bodyOf(const QString& name)
{
    // A vector with a null call id is one-way, so its body starts right after the flag byte;
    // otherwise it starts at 9, after the flag and eight bytes of id.
    return QCborValue::fromCbor(packetOf(name).mid(vectorNamed(name)["call_id"].isNull() ? 1 : 9));
}

QCborValue argumentOf(const QString& name, int position = 0)
{
    // Key 3 of a call's body holds the arguments, each a pair of wire name and value, hence the
    // final [1].
    return bodyOf(name)[3][position][1];
}

qint64 idOf(const QString& name)
{
    // Reading the id from text keeps all 64 bits, where a JSON number held as a double is exact
    // only up to 2^53. An unknown name gives 0 and does not throw.
    return vectorFile("binder.json")["object_ids"].toObject()[name].toString().toLongLong();
}

// A record that takes its fields from a received map. The keys are dropped and the values keep the
// map's order, so {1: "a", 2: "b"} gives the fields "a" and "b". This fits only maps whose keys
// run from 1 without a gap.
struct Document : BinderRecord {
    static constexpr auto kWireName = "com.varnel.vorda.sharedfolder.DocumentMetadata";
    explicit Document(const QCborValue& map)
    {
        for (const auto& [key, value] : map.toMap())
            values.append(value.toVariant());
    }
    QVariantList fields() const override { return values; }
    QVariantList values;
};

struct Documents : BinderList<Document> {
    static constexpr auto kWireName = "com.varnel.vorda.sharedfolder.DocumentsMetadata";
};

// A proxy type of its own, so that importStream() can take a device object's reference as a
// pointer.
struct TransferStream : BinderProxy {
    using BinderProxy::BinderProxy;
};

/// Has the functions that the vectors call, at their indices, and notes the arguments.
class StandIn : public BinderHostObject {
public:
    // The id comes from the vectors, so the packets in them address this object.
    StandIn(QSharedPointer<VBinder> binder, const InterfaceTable& table, const QString& name)
        : BinderHostObject(std::move(binder), table, idOf(name))
    {
    }

    Document queryDocument(const QString& id)
    {
        seen = {id};
        // Marking the failure does not end the function. It still returns a record, but the reply
        // expected is the failure with its error map.
        if (!documentExists) {
            VBinder::setCallFailed();
            VBinder::setCallError("java.lang.IllegalArgumentException", "");
        }
        // Key 2 of a reply holds the wire name and value of the result, so [1] is the record
        // itself.
        return Document(bodyOf("record_result")[2][1]);
    }

    Documents queryChildDocuments()
    {
        Documents list;
        for (const QCborValue& item : bodyOf("list_result")[2][1].toArray())
            list.items.append(Document(item));
        return list;
    }

    QByteArray onRead(qint64 offset, int size)
    {
        seen = {offset, size};
        // Without setCallError() the failed reply carries no error map, which is the other form
        // that the vectors have.
        VBinder::setCallFailed();
        return "-1";
    }

    void onPosted(const Tarnix::Notification& notification) { notifications = {notification}; }
    void onBatch(const Tarnix::Notifications& batch) { notifications = batch.items; }
    void exportStream(const StreamType& type) { seen = {type.name(), type.value()}; }
    void importStream(const QSharedPointer<TransferStream>& stream) { seen = {stream->objectId()}; }

    bool documentExists = true;
    QVariantList seen;
    QList<Tarnix::Notification> notifications;
};

// The sent values are read without conversion between types, so a vector must carry each field in
// its own type: a post time sent as text would count as 0 here.
void expectSame(const Tarnix::Notification& read, const QCborValue& sent)
{
    EXPECT_EQ(read.version, sent[1].toString());
    EXPECT_EQ(read.id, sent[2].toString());
    EXPECT_EQ(read.groupKey, sent[3].toString());
    EXPECT_EQ(read.sourceName, sent[4].toString());
    EXPECT_EQ(read.postTime, sent[5].toInteger());
    EXPECT_EQ(read.alertOnce, sent[6].toBool());
    EXPECT_EQ(read.content.title, sent[9][1].toString());
    EXPECT_EQ(read.content.text, sent[9][2].toString());
    EXPECT_EQ(read.content.secondFlag, sent[9][6].toBool());
}

using BinderVectors = BinderTest;

const InterfaceTable kFolderTable{
    .descriptor = "com.varnel.vorda.sharedfolder.ISharedFolderProvider",
    .revision = ReferenceRevision{2, 14},
    .functions = {{2, &StandIn::queryDocument}, {3, &StandIn::queryChildDocuments}},
};
const InterfaceTable kCameraTable{.descriptor = "com.varnel.vorda.camera.ICamCtrl",
                                  .revision = ReferenceRevision{1, 14}};
const InterfaceTable kFileTable{.functions = {{2, &StandIn::onRead}}};
const InterfaceTable kNotificationTable{.order = CallOrder::Arrival,
                                        .functions = {{3, &StandIn::onPosted}, {5, &StandIn::onBatch}}};
const InterfaceTable kSessionTable{.functions = {{1, &StandIn::exportStream}, {5, &StandIn::importStream}}};

} // namespace

TEST_F(BinderVectors, HostCallsAreByteExact)
{
    // The answer runs on the calling thread and delivers the reply before the host starts to wait
    // for it.
    QByteArrayList sent;
    device.onHostCall([&](const HostPacket& call) {
        sent.append(call.raw);
        // These two vectors are replies, matched to the call by id. The other calls get a
        // reference to the shared folder service, which getService() needs and the void calls
        // accept as success.
        for (const char* name : {"service_manager_reference", "device_failure"}) {
            if (vectorNamed(name)["call_id"].toString().toLongLong() == call.callId)
                return device.deliver(packetOf(name));
        }
        device.reply(call.callId, referenceTo("any", idOf("shared_folder_service")));
    });
    // Both tables name 14 in their revision. The camera is made while the version is 13 and the
    // provider once it is 14, so the order of these four lines is part of the test.
    binder->receiveBusinessVersion(13);
    const auto camera = makeBinderObject<StandIn>(binder, kCameraTable, "camera");
    binder->receiveBusinessVersion(14);
    const auto provider = makeBinderObject<StandIn>(binder, kFolderTable, "folder_provider");

    const auto manager = makeBinderObject<InitService>(binder)->getServiceManager();
    ASSERT_TRUE(manager);
    const auto folderService = manager->getService<AnyProxy>(argumentOf("get_service").toString());
    ASSERT_TRUE(folderService);
    EXPECT_TRUE(folderService->invokeRemoteVoid(1, provider.data()));
    // The cast gives the null pointer its type; a reference to no object has a vector of its own.
    EXPECT_TRUE(folderService->invokeRemoteVoid(1, static_cast<StandIn*>(nullptr)));
    // This call's id is that of device_failure, hence the false.
    EXPECT_FALSE(
        makeBinderObject<AnyProxy>(binder, idOf("camera_service"))->invokeRemoteVoid(1, camera.data(), true));
    // The packet must have the call flag like the others, or receive() would queue it and it would
    // be missing from the list.
    makeBinderObject<AnyProxy>(binder, idOf("device_stream"))
        ->postRemote(1, static_cast<int>(argumentOf("stream_write", 0).toInteger()),
                     argumentOf("stream_write", 1).toByteArray());

    EXPECT_EQ(sent, (QByteArrayList{packetOf("get_service_manager"), packetOf("get_service"),
                                    packetOf("set_provider"), packetOf("set_no_provider"),
                                    packetOf("set_camera"), packetOf("stream_write")}));
    EXPECT_FALSE(log.contains("not correspond to callId"));
}

TEST_F(BinderVectors, HostRepliesAreByteExact)
{
    const auto provider = makeBinderObject<StandIn>(binder, kFolderTable, "folder_provider");
    const auto file = makeBinderObject<StandIn>(binder, kFileTable, "file");

    device.deliver(packetOf("query_document"));
    EXPECT_EQ(device.takePacket().raw, packetOf("record_result"));
    EXPECT_EQ(provider->seen, QVariantList{argumentOf("query_document").toString()});

    // The same packet is sent again, so only the state of the provider can change the reply.
    provider->documentExists = false;
    device.deliver(packetOf("query_document"));
    EXPECT_EQ(device.takePacket().raw, packetOf("failure_with_error_map"));

    // The call is built here with the id of the expected reply, since the reply repeats it. The
    // body has no key 3, as the function takes no arguments.
    const qint64 listCallId = vectorNamed("list_result")["call_id"].toString().toLongLong();
    device.deliver(ScriptedDevice::packet(1, listCallId, QCborMap{{1, provider->objectId()}, {2, 3}}));
    EXPECT_EQ(device.takePacket().raw, packetOf("list_result"));

    device.deliver(packetOf("read_file"));
    EXPECT_EQ(device.takePacket().raw, packetOf("failure_without_error_map"));
    // The size was noted as an int and is expected as a qint64; QVariant compares numbers by
    // value, so they match.
    EXPECT_EQ(file->seen,
              (QVariantList{argumentOf("read_file", 0).toInteger(), argumentOf("read_file", 1).toInteger()}));
}

TEST_F(BinderVectors, RecordsAndReferencesFromTheDeviceAreRead)
{
    const auto control = makeBinderObject<StandIn>(binder, kNotificationTable, "notifications");
    device.deliver(packetOf("notification"));
    EXPECT_EQ(device.takePacket().raw, packetOf("void_result"));
    expectSame(control->notifications.at(0), argumentOf("notification"));

    device.deliver(packetOf("notification_batch"));
    // The batch is one-way and no reply tells when it has run, so the queue has to be finished
    // before its notifications are read.
    control->finishQueuedCalls();
    const QCborArray batch = argumentOf("notification_batch")[1].toArray();
    // Asserted, as the loop below indexes the noted list by the size of the batch.
    ASSERT_EQ(control->notifications.size(), batch.size());
    for (qsizetype index = 0; index < batch.size(); ++index)
        expectSame(control->notifications[index], batch[index]);
    EXPECT_FALSE(device.hasPacket());

    const auto session = makeBinderObject<StandIn>(binder, kSessionTable, "flash_session");
    device.deliver(packetOf("export_stream"));
    EXPECT_TRUE(device.takePacket().succeeded());
    EXPECT_EQ(session->seen, (QVariantList{argumentOf("export_stream").toString(), StreamType::TarZstd}));

    device.deliver(packetOf("import_stream"));
    EXPECT_TRUE(device.takePacket().succeeded());
    EXPECT_EQ(session->seen, QVariantList{idOf("device_stream")});
}

TEST_F(BinderVectors, EveryPacketOfOneResponseIsHandled)
{
    const auto bootstrap = makeBinderObject<InitService>(binder);
    const auto provider = makeBinderObject<StandIn>(binder, kFolderTable, "folder_provider");
    const auto file = makeBinderObject<StandIn>(binder, kFileTable, "file");
    // The response holds the reply to this call, so it must be the first call made, or the ids
    // would differ.
    PendingCall firstCall = binder->startCall(0, 2, {});
    // Takes the call itself off the queue, so that the next packet taken is the host's reply to
    // the query.
    device.takePacket();

    const QString response = vectorFile("binder.json")["command_18"].toObject()["response"].toString();
    binder->receviceDeviceMessage(QByteArray::fromHex(response.toLatin1()));

    EXPECT_EQ(firstCall.waitForReply(), bodyOf("service_manager_reference").toMap());
    EXPECT_EQ(device.takePacket().raw, packetOf("record_result"));
    // Besides the reply and the query, the response makes the endpoint drop the file object, which
    // may happen a little later.
    EXPECT_TRUE(waitUntil([&] { return !binder->objects().contains(*file); }));
}
