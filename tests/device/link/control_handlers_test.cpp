/*
 * Runs the handlers of commands that expect an answer against a simulated stick and checks both
 * ends: the payload that the stick received and the outcome that the caller heard. Faults set on
 * the stick damage, delay or withhold an answer. Most outcomes come through the event loop, so the
 * tests wait for them; those read straight from `outcomes` must be there when the call returns.
 * The last test covers the exchange that blocks and returns its reply.
 */
#include "channel_fixture.h"
#include "device/link/control_handlers.h"

#include <QHostAddress>
#include <QtEndian>

using testing::ElementsAre;

namespace {

using Requests = ChannelTest;

TEST_F(Requests, TheStartSequenceSendsItsValues)
{
    const auto reset = make<ResetServerCmdHandler>();
    const auto parameters = make<ResetScreenParametersHandler>();
    const auto start = make<StartScreenCmdHandler>();
    const auto stop = make<StopScreenCmdHandler>();
    reset->resetServer(noteOutcome());
    // The density is asked for when the resolution is answered. Only the second notes its outcome,
    // so five requests give four outcomes.
    parameters->resetScreenResolution(
        [&](bool, const QString&) { parameters->resetScreenDensity(noteOutcome()); });
    start->startScreen(noteOutcome());
    stop->stopScreen(noteOutcome());

    EXPECT_THAT(nextOutcomes(4), testing::Each(QString("ok")));
    EXPECT_EQ(sentHex(10) + sentHex(2) + sentHex(3), "");
    // Values are 32-bit little-endian: 0x0438 = 1080 and 0x05f0 = 1520, then 0xf0 = 240 for the
    // density.
    EXPECT_EQ(sentHex(23), "38040000f0050000");
    EXPECT_EQ(sentHex(33), "f0000000");
    EXPECT_THAT(stick.events("error"), testing::IsEmpty());
}

TEST_F(Requests, TheBusinessVersionComesOnlyFromAWellFormedAnswerAndAnyOtherEndsTheQuery)
{
    const auto handler = make<GetProtocalCmdHandler>();
    QStringList answers;
    const auto note = [&](std::optional<int> version, const QString& reason) {
        answers += version ? QString::number(*version) : reason;
    };
    stick.set("businessVersion", 14);
    handler->getProtocal(note);
    ASSERT_TRUE(logs("Get Protocal 2, Bussiness 14"));
    // The host sends 2 and 0x12 = 18, while the 14 logged above came from the stick. This has to
    // precede the loop below, as `sentHex` accepts a single request with the code.
    EXPECT_EQ(sentHex(0), "0200000012000000");

    // The length field turns from 8 into 9, and a ninth byte comes.
    handler->setResponseTimeout(50ms);
    // An answer is 12 bytes of header and 8 of payload. With 9 in the length field and 12 + 9 = 21
    // bytes sent, its length is consistent, so it is the payload's size itself that must be
    // refused.
    const QJsonObject faults[] = {{{"corruptAt", 8}, {"resizeTo", 21}}, {{"fail", true}}, {{"drop", true}}};
    for (const QJsonObject& fault : faults) {
        stick.fault(fault);
        const qsizetype before = answers.size();
        handler->getProtocal(note);
        ASSERT_TRUE(waitUntil([&] { return answers.size() > before; })) << qPrintable(fault.keys().join(' '));
    }
    // Each query is answered once, whatever went wrong: a malformed and a failed answer read the
    // same, and silence ends in the time-out.
    EXPECT_THAT(answers, ElementsAre("14", "protocol query response is invalid",
                                     "protocol query response is invalid", "response timeout after 50 ms"));
}

TEST_F(Requests, HostAndStickAgreeOnMtuAndSubnetOrSayWhyNot)
{
    const auto mtu = make<SetNetworkMtuHandler>();
    mtu->setNetworkMtu(8192, noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    // 8192 is 0x2000, sent with the low byte first.
    EXPECT_EQ(stick.requests(24).last().payload.toHex(), "00200000");
    stick.fault({{"drop", true}});
    mtu->setResponseTimeout(50ms);
    mtu->setNetworkMtu(8192, noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("response timeout after 50 ms"));

    // The subnet's addresses are held in network byte order, while `QHostAddress` takes a number
    // in host order.
    const auto text = [](uint32_t address) { return QHostAddress(qFromBigEndian(address)).toString(); };
    const auto subnet = make<SetVirtualNetHandler>();
    // The fault spoils one answer. The same handler can ask again afterwards, and its second
    // request succeeds.
    stick.fault({{"fail", true}});
    subnet->setVirtualNet(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("set virtual net response is invalid"));
    subnet->setVirtualNet(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    const VirtualSubnet& chosen = subnet->subnet();
    EXPECT_EQ(chosen.network, chosen.deviceAddress & chosen.netmask);
    const QJsonObject seen = stick.events("subnet").last();
    EXPECT_EQ(text(chosen.deviceAddress), seen["address"].toString());
    EXPECT_EQ(text(chosen.netmask), seen["netmask"].toString());
    EXPECT_EQ(text(chosen.gateway), seen["gateway"].toString());
}

TEST_F(Requests, ResetsShareOneRequestWhereOthersAreTurnedAway)
{
    const auto reset = make<ResetServerCmdHandler>();
    // The first call passes no completion, and the two that follow join its request: both hear
    // "ok", though the stick saw command 10 once.
    reset->resetServer();
    reset->resetServer(noteOutcome());
    reset->resetServer(noteOutcome());
    EXPECT_THAT(nextOutcomes(2), ElementsAre("ok", "ok"));
    EXPECT_EQ(stick.requests(10).size(), 1);

    const auto start = make<StartScreenCmdHandler>();
    start->startScreen(noteOutcome());
    start->startScreen(noteOutcome());
    // The refusal is reported within the second call, before the event loop turns, so it is there
    // without a wait and precedes the first call's "ok".
    EXPECT_THAT(outcomes, ElementsAre("another command response is still pending"));
    EXPECT_EQ(nextOutcomes(2).last(), "ok");
}

TEST_F(Requests, ACancelledRequestNeverCompletes)
{
    const auto reset = make<ResetServerCmdHandler>();
    reset->resetServer([&](bool, const QString&) { outcomes += "cancelled"; });
    // Cancelling does not take back what was sent, so the stick sees two requests. The second
    // reset is a request of its own and does not join the cancelled one.
    reset->cancelPending();
    reset->resetServer(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    EXPECT_EQ(stick.requests(10).size(), 2);
}

TEST_F(Requests, ALateAnswerIsNotTakenForThatOfTheNextRequest)
{
    const auto start = make<StartScreenCmdHandler>();
    // The receiver rests until the time-out, so that the answer is late however slow the machine is.
    channel.receiver.stopReading();
    // The late answer is a failed one. If it were taken for the second request, that would end as
    // invalid and not "ok".
    stick.fault({{"fail", true}});
    start->setResponseTimeout(50ms);
    start->startScreen(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("response timeout after 50 ms"));

    start->setResponseTimeout(kPatience);
    start->startScreen(noteOutcome());
    channel.receiver.startReading();
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    // 12 bytes is a bare header: this answer has no payload.
    EXPECT_TRUE(log.contains("Dropped a response of 12 bytes: no request waits for it"));
}

TEST_F(Requests, ABadAnswerFailsItsRequestAndTheChannelGoesOn)
{
    const QString invalid = "start screen response is invalid";
    // Bytes 8 to 11 of the header hold the payload's length, low byte first. Changing byte 8 makes
    // it a little wrong, changing byte 11 makes it 16 MiB or more. Answers that merely stall or
    // come 250 ms late still count, as they stay within the handler's time-out.
    const std::pair<QJsonObject, QString> cases[] = {
        {{{"fail", true}}, invalid},      {{{"corruptAt", 8}}, invalid}, {{{"corruptAt", 11}}, invalid},
        {{{"resizeTo", 65536}}, invalid}, {{{"stall", true}}, "ok"},     {{{"delayMs", 250}}, "ok"},
    };
    const auto start = make<StartScreenCmdHandler>();
    for (const auto& [fault, outcome] : cases) {
        stick.fault(fault);
        start->startScreen(noteOutcome());
        EXPECT_THAT(nextOutcomes(), ElementsAre(outcome)) << qPrintable(fault.keys().join(' '));
    }

    // Nobody asked for these bytes. Five are fewer than a header has, and 100000 bytes of noise
    // have no valid one; both must be dropped whole, or the next answer would be read from the
    // wrong place.
    stick.control("raw", {{"hex", "0102030405"}});
    stick.control("raw", {{"hex", QString(noise(100'000).toHex())}});
    start->startScreen(noteOutcome());
    EXPECT_THAT(nextOutcomes(), ElementsAre("ok"));
    EXPECT_TRUE(log.contains("Dropped a response of 5 bytes"));
    EXPECT_TRUE(log.contains("Dropped a response of 100000 bytes"));
}

TEST_F(Requests, AWriteThatFailsIsReported)
{
    const auto start = make<StartScreenCmdHandler>();
    // The write blocks its caller, so a short time-out keeps the test quick, and both failures are
    // in `outcomes` when the calls return.
    channel.usbIo->setWriteTimeout(20ms);
    stick.set("frozen", true);
    start->startScreen(noteOutcome());
    stick.pull();
    start->startScreen(noteOutcome());
    EXPECT_THAT(outcomes,
                ElementsAre("command send failed: timed out", "command send failed: device is gone"));
}

TEST_F(Requests, ASecureExchangeReturnsTheReplyOrNothing)
{
    // `exchange` returns the reply itself. `noise` gives the same bytes for the same size, so the
    // echo can be compared with a second call. With the 12-byte header, a response of 4084 bytes
    // makes 4096.
    const auto handler = make<SecurityProtocolHandler>();
    // The last two make the request, and then the response, end exactly on a USB packet.
    for (const qsizetype size : {4096, 4096 - 13, 4096 - 12})
        EXPECT_EQ(handler->exchange(toBytes(noise(size))), toBytes(noise(size))) << size;

    // A failed answer and a missing one both come back as empty bytes; the log tells the time-out
    // apart.
    stick.fault({{"fail", true}});
    EXPECT_EQ(handler->exchange(bytes(4096)), bytes());
    stick.set("silent", true);
    handler->setResponseTimeout(50ms);
    EXPECT_EQ(handler->exchange(bytes(4096)), bytes());
    EXPECT_TRUE(log.contains("response timeout"));
}

} // namespace
