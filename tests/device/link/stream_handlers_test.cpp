/*
 * Tests the handlers that read from the stick: screen, audio, network, rotation, binder and the
 * status byte. Starting a handler sends its read request; the stick answers when a test pushes
 * data, and the handler passes the message on by a signal, often with the offset and size of the
 * part that matters. The tests collect these parts in `payloads`. They also cover damaged
 * responses, the bound on memory held by unreleased messages, the end of a session and a pull in
 * the middle of a transfer.
 */
#include "channel_fixture.h"
#include "core/config_manager.h"
#include "device/link/control_handlers.h"
#include "device/link/response_assembler.h"
#include "device/link/vbinder_cmd_handler.h"

#include <QDir>

using testing::ElementsAre;

namespace {

// The largest payload that the screen's command 5 may have, so one byte more is refused.
constexpr int kThreeMiB = 3 * 1024 * 1024;

QByteArray hexOf(const QSharedPointer<bytes>& message, int offset, int size)
{
    return toByteArray(*message).mid(offset, size).toHex();
}

class Streams : public ChannelTest {
protected:
    std::unique_ptr<ReadScreenCmdHandler> readScreen(bool continuous)
    {
        auto handler = make<ReadScreenCmdHandler>();
        // Connected before the transfer starts, so that the first frame is not missed. The
        // reported offset 24 lies 12 bytes beyond the response's 12-byte header. Only that header
        // is cut off here, which leaves the payload as it was pushed.
        QObject::connect(handler.get(), &ReadScreenCmdHandler::signalScreenFreamReady, handler.get(),
                         [this](const QSharedPointer<bytes>& frame, int offset) {
                             EXPECT_EQ(offset, 24);
                             payloads += toByteArray(*frame).mid(12);
                         });
        handler->setContinuousRead(continuous);
        handler->setOsTransferStart(true);
        return handler;
    }

    QByteArrayList nextPayloads(qsizetype count)
    {
        EXPECT_TRUE(waitUntil([&] { return payloads.size() >= count; }));
        return std::exchange(payloads, {});
    }

    void pushHex(int code, const char* hex) { stick.push(code, QByteArray::fromHex(hex)); }

    QByteArrayList payloads;
};

TEST_F(Streams, AreReadOneByOneOrContinuously)
{
    // With the header's 12 bytes, the second and third frames make responses of exactly 1024 and
    // 32768 bytes, where a length that ends on a block's edge could go wrong.
    const QByteArrayList frames{noise(100, 1), noise(1024 - 12, 2), noise(32 * 1024 - 12, 3),
                                noise(70'000, 4)};
    const auto handler = readScreen(false);
    for (const QByteArray& frame : frames)
        stick.push(5, frame);
    EXPECT_TRUE(nextPayloads(4) == frames);
    // Four requests were answered, and the fifth waits for the next frame.
    EXPECT_EQ(awaitRequests(5, 5).last().flags, 0);

    handler->setContinuousRead(true);
    for (const QByteArray& frame : frames)
        stick.push(5, frame);
    EXPECT_TRUE(nextPayloads(4) == frames);
    // One more request serves these frames, where reading one by one would take a request for
    // each. Its flag 2 asks for a continuous read.
    ASSERT_EQ(stick.requests(5).size(), 6);
    EXPECT_EQ(stick.requests(5).last().flags, 2);
}

TEST_F(Streams, ThreeMebibytesArriveWholeFromPiecesWithPausesBetween)
{
    const auto handler = readScreen(true);
    const QByteArray frame = noise(kThreeMiB);
    // The pauses must not be taken for the end of the response, nor the pieces for responses of
    // their own.
    stick.fault({{"pieces", 7}, {"pauseMs", 150}});
    stick.push(5, frame);
    EXPECT_TRUE(nextPayloads(1) == QByteArrayList{frame});
}

TEST_F(Streams, ADamagedResponseCostsOnlyItself)
{
    const auto handler = readScreen(false);
    // With its header this response has 3145729 + 12 = 3145741 bytes, the number in the log below.
    // The next has 9 + 12 = 21.
    stick.control("push", {{"code", 5}, {"size", kThreeMiB + 1}});
    stick.push(5, "too short");
    ASSERT_TRUE(logs("Dropped a response of 21 bytes"));
    // Each fault spoils one response: the first frame is cut to 40000 bytes, the second is marked
    // as failed, and the third arrives whole.
    stick.fault({{"resizeTo", 40'000}});
    stick.fault({{"fail", true}});
    for (const quint32 seed : {1, 2, 3})
        stick.push(5, noise(100'000, seed));

    EXPECT_TRUE(nextPayloads(1) == QByteArrayList{noise(100'000, 3)});
    EXPECT_TRUE(log.contains(
        "3145741 bytes: too large for its command 5, whose payload may be 3145728 bytes at most"));
    EXPECT_TRUE(log.contains("40000 bytes: shorter than its header says"));
}

TEST_F(Streams, AFloodWaitsInTheStickWhileEarlierResponsesAreHeld)
{
    // Reading stops once the held messages reach the bound, so the one that crosses it still comes
    // in: hence the 1 that is added.
    constexpr size_t kHeldAtMost = ResponseAssembler::kMaxHeldBytes / kThreeMiB + 1;
    const auto handler = make<ReadScreenCmdHandler>();
    std::vector<QSharedPointer<bytes>> held;
    // Keeping the shared pointer keeps the message's memory counted as held.
    QObject::connect(handler.get(), &ReadScreenCmdHandler::signalScreenFreamReady, handler.get(),
                     [&](const QSharedPointer<bytes>& frame) { held.push_back(frame); });
    handler->setContinuousRead(true);
    handler->setOsTransferStart(true);

    size_t pushed = 0;
    ASSERT_TRUE(waitUntil([&] {
        // The stick is kept a few frames ahead of the reader, without piling up far more than the
        // test needs.
        if (pushed < held.size() + 5)
            pushed += stick.control("push", {{"code", 5}, {"size", kThreeMiB}})["pushed"].toInt();
        // More has been pushed than may be held, so what is missing must be waiting in the stick.
        return held.size() >= kHeldAtMost - 1 && pushed > kHeldAtMost;
    }));
    EXPECT_FALSE(waitUntil([&] { return held.size() > kHeldAtMost; }, 300ms));

    // The frames are released at the end of this statement, and reading goes on. The number left
    // is what has not been delivered yet, and all of it must come.
    pushed -= std::exchange(held, {}).size();
    EXPECT_TRUE(waitUntil([&] { return held.size() == pushed; }));
}

TEST_F(Streams, StopWithTheSessionAndStartAgainInTheNext)
{
    const auto handler = readScreen(true);
    const auto reset = make<ResetServerCmdHandler>();
    awaitRequests(5);
    reset->resetServer(noteOutcome());
    // This ends the standing read alone. The reset still waits for its answer and must get its
    // "ok".
    channel.router->clearContinuousRegistrations();
    handler->setOsTransferStart(false);
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));

    handler->setOsTransferStart(true);
    stick.push(5, noise(50));
    EXPECT_THAT(nextPayloads(1), ElementsAre(noise(50)));

    // Here every registration goes, the handler's too, so its frame of 50 + 12 = 62 bytes has no
    // taker.
    channel.router->clearRegistrations();
    stick.push(5, noise(50));
    EXPECT_TRUE(logs("62 bytes: no request waits"));
}

TEST_F(Streams, AudioIsCutIntoFramesAndFollowsTheSoundSwitch)
{
    ConfigManager config("A");
    config.setMuteState(false);
    const auto handler = started<ReadAudioCmdHandler>(&config);
    QObject::connect(handler.get(), &ReadAudioCmdHandler::signalAudioFrameReady, handler.get(),
                     [&](const QSharedPointer<bytes>& message, int offset, int size, uint64_t timestamp) {
                         payloads += hexOf(message, offset, size) + '@'
                                     + QByteArray::number(quint64(timestamp), 16);
                     });
    // A frame is a time in 8 bytes, a size in 4 and the sound. This one comes while the mute state
    // is false, and it is not passed on.
    pushHex(6, "0900000000000000 01000000 99");
    // The second request follows the first response, so the switch is not turned too early.
    awaitRequests(6, 2);

    config.setMuteState(true);
    // The size says 5 bytes where 1 follows, so the frame is dropped. The next response holds two
    // frames, and the time of its first is 0x1000000000000001, which needs all 64 bits.
    pushHex(6, "0900000000000000 05000000 99");
    pushHex(6, "0100000000000010 02000000 aabb 0200000000000000 01000000 cc");
    EXPECT_THAT(nextPayloads(2), ElementsAre("aabb@1000000000000001", "cc@2"));
}

TEST_F(Streams, NetworkPacketsAreNeverEmptyNorOutsideTheResponse)
{
    const auto handler = started<NetworkCmdHandler>();
    QObject::connect(handler.get(), &NetworkCmdHandler::signalNetFrameReady, handler.get(),
                     [&](const QSharedPointer<bytes>& message, int offset, int size) {
                         payloads += hexOf(message, offset, size);
                     });
    // The length 0xffffffff goes far beyond the single byte that follows and would be -1 as a
    // signed number. In the next response the empty packet is skipped and the one behind it still
    // found.
    pushHex(8, "ffffffff 45");
    pushHex(8, "02000000 4501 00000000 01000000 46");
    EXPECT_THAT(nextPayloads(2), ElementsAre("4501", "46"));
}

TEST_F(Streams, RotationIsReportedAtFirstAndAtEachChange)
{
    const auto handler = started<GetScreenRotationCmdHandler>();
    QObject::connect(handler.get(), &GetScreenRotationCmdHandler::signalScreenRotation, handler.get(),
                     [&](int angle) { payloads += QByteArray::number(angle); });
    EXPECT_THAT(nextPayloads(1), ElementsAre("0"));
    // 45 is not passed on, so the next angle reported is 270.
    stick.control("rotate", {{"angle", 45}});
    stick.control("rotate", {{"angle", 270}});
    EXPECT_THAT(nextPayloads(1), ElementsAre("270"));
}

TEST_F(Streams, BinderResponsesKeepTheirHeaderAndFailedOnesAreSkipped)
{
    const auto handler = started<VBinderCmdHandler>();
    QObject::connect(
        handler.get(), &VBinderCmdHandler::receiveBinderData, handler.get(),
        [&](const QSharedPointer<bytes>& response) { payloads += toByteArray(*response).mid(4).toHex(); });
    // The fault hits the response with 01, so what arrives first is 0203. The four bytes cut off
    // above are the start of the header; the rest is four zero bytes, the length 2 and the
    // payload.
    stick.fault({{"fail", true}});
    pushHex(18, "01");
    pushHex(18, "0203");
    EXPECT_THAT(nextPayloads(1), ElementsAre("00000000020000000203"));
}

TEST_F(Streams, TheNextBinderReadGoesOutWhileALargeAnswerComes)
{
    const auto handler = started<VBinderCmdHandler>();
    QObject::connect(
        handler.get(), &VBinderCmdHandler::receiveBinderData, handler.get(),
        [&](const QSharedPointer<bytes>& response) { payloads += toByteArray(*response).mid(12); });
    awaitRequests(18);
    const QByteArray large = noise(200'000);
    // The pause of 1.5 s in the middle gives time to see the next request while the large answer
    // is still on its way.
    stick.fault({{"code", 18}, {"pieces", 2}, {"pauseMs", 1500}});
    stick.push(18, large);

    awaitRequests(18, 2);
    EXPECT_TRUE(payloads.isEmpty()) << "the read waited for the whole answer";
    stick.push(18, "small");
    // The small answer does not overtake the large one.
    EXPECT_TRUE(nextPayloads(2) == (QByteArrayList{large, "small"}));
}

TEST_F(Streams, TheMicrophoneFollowsTheStatusByteAndEndsOff)
{
    UsbCmdFlagDataReceiver poller(channel.usbIo, channel.router);
    QObject::connect(&poller, &UsbCmdFlagDataReceiver::micStateChanged, &poller,
                     [&](bool on) { outcomes += on ? "on" : "off"; });
    poller.startReading();
    // The bit 0x10 alone decides: 0xEF has every other bit set and means off. A state is reported
    // when it changes, not at each poll.
    for (const auto& [status, outcome] : {std::pair(0x10, "on"), {0xEF, "off"}, {0xFF, "on"}}) {
        stick.set("statusByte", status);
        EXPECT_THAT(nextOutcomes(), ElementsAre(outcome));
    }
    poller.stopReading();
    // The last state was on, so stopping has to report off, or a capture would go on without its
    // reader.
    EXPECT_THAT(nextOutcomes(), ElementsAre("off"));
}

TEST(Link, APullInMidTransferLeavesNoThread)
{
    // Linux lists a process's threads here. The entries "." and ".." are in both counts and do not
    // matter to the comparison.
    const auto threadCount = [] { return QDir("/proc/self/task").entryList(QDir::Dirs).size(); };
    SimulatedStick stick({{"bare", true}, {"mode", "os"}});
    // Counted after the stick was made, so that its own threads are included.
    const qsizetype threadsBefore = threadCount();

    OpenChannel channel(stick);
    UsbCmdFlagDataReceiver poller(channel.usbIo, channel.router);
    poller.startReading();
    ReadScreenCmdHandler screen(channel.usbIo, channel.router);
    QObject::connect(&screen, &ReadScreenCmdHandler::signalScreenFreamReady, &screen, [] { ADD_FAILURE(); });
    screen.setOsTransferStart(true);
    // The second piece would come after ten minutes, so the transfer is sure to be under way when
    // the stick is pulled.
    stick.fault({{"pieces", 2}, {"pauseMs", 600'000}});
    stick.control("push", {{"code", 5}, {"size", kThreeMiB}});
    ASSERT_TRUE(waitUntil([&] { return !stick.requests(5).isEmpty(); }));

    stick.pull();
    // The channel, the poller and the handler still exist, so the threads must end because of the
    // pull and not through a destructor.
    EXPECT_TRUE(waitUntil([&] { return threadCount() <= threadsBefore; }));
    EXPECT_TRUE(channel.usbIo->isInvalidated());
}

} // namespace
