/*
 * Checks the handlers that stream data to the stick without an answer: keys, touches, sensors,
 * battery, network, camera, microphone and binder. What a handler is given waits in its queue
 * until the event loop turns, so records queued in one go share a command. The tests compare sizes
 * and bytes of the commands the stick received. Full queues either drop, as for network, camera
 * and sound, or send at once, as for touches and binder packets. Because nothing answers these
 * commands, a request that does have an answer marks the point by which the earlier ones must have
 * arrived.
 */
#include "channel_fixture.h"
#include "device/link/control_handlers.h"
#include "device/link/send_handlers.h"
#include "device/link/vbinder_cmd_handler.h"

#include <QDateTime>
#include <QJsonArray>
#include <QThread>

using testing::ElementsAre;

namespace {

class Sending : public ChannelTest {
protected:
    /// Returns once the stick has seen all that was written before.
    void roundTrip()
    {
        // The commands under test ask for no answer. This one does, and the channel keeps its
        // order, so its "ok" means that what was written earlier has been read.
        const auto start = make<StartScreenCmdHandler>();
        start->startScreen(noteOutcome());
        EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    }

    QList<qsizetype> sentSizes(int code, qsizetype count)
    {
        QList<qsizetype> sizes;
        for (const SimulatedStick::Request& request : awaitRequests(code, count))
            sizes += request.size;
        return sizes;
    }

    // An error event from the stick fails the test, even where the test itself looks at nothing
    // but sizes.
    void TearDown() override { EXPECT_THAT(stick.events("error"), testing::IsEmpty()); }
};

TEST_F(Sending, EachRecordHasItsLayoutAndAsksForNoAnswer)
{
    const auto keys = started<KeyEventCmdHandler>();
    const auto network = started<NetworkCmdSendHandler>();
    const auto camera = started<CameraCmdHandler>();
    // The microphone is not started: unlike its neighbours it sends without a call to
    // `setOsTransferStart`.
    const auto microphone = make<MICUsbCmdHandler>();
    const auto binder = started<VBinderCmdHandler>();
    const uint8_t time[] = {1, 2, 3, 4, 5, 6, 7, 8};

    keys->KeyBoardEvent(0x41, 2, time);
    network->onRecvNetworkPacket(QSharedPointer<bytes>::create(bytes{0x45, 0x00}));
    network->onRecvNetworkPacket(QSharedPointer<bytes>::create(bytes{0x46}));
    camera->onRecvH264Packet(3, 0x100000002, 1, "h");
    microphone->onRecvMicDataPacket(QSharedPointer<const QByteArray>::create("aac"), 0x100000002, 2);
    binder->onRecvVBinderPacket("ab");
    binder->onRecvVBinderPacket("c");

    // Numbers are little-endian, so the time 0x100000002 becomes 0200000001000000. The two network
    // packets share one payload, each behind its 32-bit length: 02000000 4500, then 01000000 46.
    // The binder packets do the same.
    const std::pair<int, const char*> expected[] = {
        {29, "41000000 02 0102030405060708"},
        {9, "02000000 4500 01000000 46"},
        {30, "03000000 0200000001000000 01000000 68"},
        {14, "0200000001000000 02000000 03000000 616163"},
        {17, "02000000 6162 01000000 63"},
    };
    for (const auto& [code, hex] : expected) {
        EXPECT_EQ(sentHex(code), QByteArray(hex).replace(' ', ""));
        // The flag 1 marks a command that wants no answer.
        EXPECT_EQ(stick.requests(code).value(0).flags, 1);
    }
}

TEST_F(Sending, TouchesShareACommandAndAFullQueueGoesAtOnce)
{
    const auto touch = make<TouchEventCmdHandler>();
    // The transfer has not started, so this touch is dropped and not kept for later.
    touch->onMouseEvent({0.9f, 0.9f, 1, 0});
    touch->setOsTransferStart(true);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    touch->onMouseEvent({0.25f, -0.5f, 1, 0});
    for (int i = 0; i < 500; ++i)
        touch->onMouseEvent({0.5f, 0.5f, 0, 1});
    touch->onMouseEvent({0.5f, 0.5f, 0, 0});

    // A touch takes 18 bytes. There are 1 + 500 + 1 = 502 of them: the first 456 fill a command
    // and leave at once, and the other 46 follow when the loop turns.
    EXPECT_THAT(sentSizes(4, 2), ElementsAre(456 * 18, 46 * 18));
    const QList<QJsonObject> touches = stick.events("touch");
    ASSERT_EQ(touches.size(), 502) << "what comes before the transfer starts is dropped";
    EXPECT_EQ(touches[0]["x"].toDouble(), 0.25);
    // A position outside the screen is passed on as it is, not clamped.
    EXPECT_EQ(touches[0]["y"].toDouble(), -0.5);
    EXPECT_GE(touches[0]["time"].toInteger(), before);
    // The action follows from the button's two values: pressed is 1, moved while held is 2,
    // released is 3.
    EXPECT_THAT(
        (QList{touches[0]["action"].toInt(), touches[1]["action"].toInt(), touches[501]["action"].toInt()}),
        ElementsAre(1, 2, 3));
}

TEST_F(Sending, GravityTurnsTheStickAndTheBatteryIsReported)
{
    const auto sensors = started<SensorCmdHandler>();
    const auto battery = started<SetBatteryHandler>();
    sensors->setGravity(-9.8f, 0, 0);
    sensors->sendSensorConfig();

    // Two records arrive. The first still has the upright gravity of the start, y = 9.8, and the
    // second has the one set above, x = -9.8.
    EXPECT_THAT(sentSizes(13, 2), ElementsAre(25, 25));
    // Starting the transfer is enough to have the battery reported; the test asks for nothing
    // more.
    EXPECT_EQ(sentHex(12), "01");
    EXPECT_FLOAT_EQ(float(stick.events("gravity").first()["y"].toDouble()), 9.8f);
    EXPECT_FLOAT_EQ(float(stick.events("gravity").last()["x"].toDouble()), -9.8f);
    EXPECT_EQ(stick.events("battery").size(), 1);
}

TEST_F(Sending, BinderPacketsAreBatchedInOrderAndNoneIsDropped)
{
    const auto binder = make<VBinderCmdHandler>();
    // The large packets need longer than a short write time-out would allow.
    channel.usbIo->setWriteTimeout(kPatience);
    binder->onRecvVBinderPacket("while inactive");
    binder->setOsTransferStart(true);
    for (const qsizetype size : {65536, 65536, 10, 3'000'000, 20})
        binder->onRecvVBinderPacket(noise(size));
    // Each packet has a 4-byte length before it. The two of 65536 bytes share a command of 2 *
    // 65540 and fill it. The 10 bytes leave alone, as 3000000 more would not fit beside them, and
    // the large packet is sent whole and not split.
    EXPECT_THAT(sentSizes(17, 4), ElementsAre(2 * 65540, 14, 3'000'004, 24));
}

TEST_F(Sending, BinderPacketsQueuedTogetherMakeThePayloadOfTheVectors)
{
    const QJsonObject batch = vectorFile("binder.json")["command_17"].toObject();
    const auto binder = started<VBinderCmdHandler>();
    // The outer loop follows the batch's own order and the inner one finds each packet by its
    // name, since the payload depends on the order.
    for (const QJsonValue name : batch["packets"].toArray()) {
        for (const QJsonValue packet : vectorFile("binder.json")["packets"].toArray()) {
            if (packet["name"] == name)
                binder->onRecvVBinderPacket(QByteArray::fromHex(packet["packet"].toString().toLatin1()));
        }
    }
    EXPECT_EQ(sentHex(17), batch["payload"].toString());
}

TEST_F(Sending, TheStacksAcknowledgementsLeaveFromItsOwnThreadAndItsDataFromTheHandlers)
{
    // Until it starts, the handler's thread sends nothing, so whatever arrives came from this one.
    QThread handlerThread;
    const auto network = started<NetworkCmdSendHandler>();
    // The handler is started first, while it still belongs to this thread. After the move its own
    // event loop does not run until the thread starts.
    network->moveToThread(&handlerThread);
    network->holdPacket(QSharedPointer<bytes>::create(bytes{0x45, 0x01}));
    network->holdPacket(QSharedPointer<bytes>::create(bytes{0x45, 0x02}));
    network->sendHeld();
    // Both packets leave in one command, each behind its length of 2.
    EXPECT_EQ(sentHex(9), "020000004501020000004502");

    // 8192 bytes and their length are too much to send from the calling thread, so the packet
    // stays for the handler's. The round trip proves that it has not left: command 9 was still
    // seen once.
    network->holdPacket(QSharedPointer<bytes>::create(bytes(8192, 0x45)));
    network->sendHeld();
    roundTrip();
    EXPECT_EQ(stick.requests(9).size(), 1);
    handlerThread.start();
    EXPECT_EQ(awaitRequests(9, 2).value(1).size, 4 + 8192);
    handlerThread.quit();
    // The thread must have ended before `network` and the thread object are destroyed: Qt aborts
    // when a running `QThread` is destroyed.
    handlerThread.wait();
}

TEST_F(Sending, NetworkAndCameraDropWhatTheStickCannotTake)
{
    const auto network = started<NetworkCmdSendHandler>();
    const auto camera = started<CameraCmdHandler>();
    channel.usbIo->setWriteTimeout(kPatience);
    const QByteArray mebibyte(1024 * 1024, 'x');
    // The event loop does not turn in here, so nothing drains the queues: of 20 packets of 1 MiB,
    // the network keeps 8 and the camera 4.
    for (int i = 0; i < 20; ++i) {
        network->onRecvNetworkPacket(QSharedPointer<bytes>::create(toBytes(mebibyte)));
        camera->onRecvH264Packet(0, 0, 0, mebibyte);
    }
    awaitRequests(9, 8);
    roundTrip();
    EXPECT_EQ(stick.requests(9).size(), 8);
    EXPECT_EQ(stick.requests(30).size(), 4);
    // One line for each handler, however many packets it drops.
    EXPECT_EQ(log.count("Dropping packets"), 2);
}

TEST_F(Sending, AFullMicrophoneQueueStillSendsTheConfigurationThatBeginsACapture)
{
    const auto microphone = make<MICUsbCmdHandler>();
    const auto send = [&](uint32_t flag, qsizetype size) {
        microphone->onRecvMicDataPacket(QSharedPointer<const QByteArray>::create(size, 'a'), 0, flag);
    };
    // Nothing is written until this thread's loop turns: 32 packets fill the queue's 64 KiB.
    for (int i = 0; i < 40; ++i)
        send(1, 2048);
    // The configuration is taken although the queue is full. The 100 bytes of sound after it are
    // not, since the queue is still beyond its bound.
    send(UsbCommand::kMicrophoneConfiguration, 9);
    send(1, 100);
    // 32 packets of sound and the configuration make 33. By then the queue has drained, and the
    // next sound is taken again.
    awaitRequests(14, 33);
    send(1, 200);
    awaitRequests(14, 34);
    roundTrip();

    QList<std::pair<uint8_t, qsizetype>> last; // flag and size of the last three packets
    // Skipping 31 leaves the last of the 32 sounds, the configuration and the sound of 200 bytes.
    // A record's header is 16 bytes: time in 8, flag in 4 from offset 8, length in 4.
    for (const SimulatedStick::Request& request : stick.requests(14).mid(31))
        last += {uint8_t(request.payload.at(8)), request.size};
    EXPECT_THAT(last, ElementsAre(std::pair{1, 16 + 2048}, std::pair{2, 16 + 9}, std::pair{1, 16 + 200}));
}

TEST_F(Sending, AFrozenStickHoldsTheThreadForOneTimeOutOnly)
{
    const auto microphone = make<MICUsbCmdHandler>();
    channel.usbIo->setWriteTimeout(20ms);
    stick.set("frozen", true);
    // If every packet waited for its own time-out, the thread would stand still for 50 * 20 ms = 1
    // s. After the first failure the rest are discarded, so nothing of them arrives later either.
    for (int i = 0; i < 50; ++i)
        microphone->onRecvMicDataPacket(QSharedPointer<const QByteArray>::create("aac"), 0, 0);
    ASSERT_TRUE(logs("timed out"));

    stick.set("frozen", false);
    channel.usbIo->setWriteTimeout(kPatience);
    roundTrip();
    EXPECT_EQ(log.count("timed out"), 1);
    EXPECT_TRUE(stick.requests(14).isEmpty());
}

using BrokenWrite = ChannelTest;

// This uses the plain fixture, without the check for error events that `Sending` makes at its end.
TEST_F(BrokenWrite, DoesNotRunIntoTheNextRequest)
{
    const auto binder = started<VBinderCmdHandler>();
    stick.set("lineRate", 200'000);
    channel.usbIo->setWriteTimeout(20ms);
    binder->onRecvVBinderPacket(noise(8'000'000));
    // So large a packet is written within the call itself, so the time-out is already in the log.
    ASSERT_TRUE(log.contains("timed out"));

    stick.set("lineRate", 0);
    channel.usbIo->setWriteTimeout(kPatience);
    const auto start = make<StartScreenCmdHandler>();
    // The stick holds the beginning of a command that will not be completed. If it took the new
    // request for the rest of that one, there would be no "ok".
    start->startScreen(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    EXPECT_TRUE(stick.requests(17).isEmpty());
}

} // namespace
