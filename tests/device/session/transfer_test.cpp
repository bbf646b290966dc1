/*
 * Exercises start, stop and restart of the transfer, mostly against a stick that is slow, silent
 * or pulled at a chosen request. Faults are armed before the start that they are meant to hit, and
 * the tests then compare the number of requests received with the number that a start may send.
 * StartLeftUnanswered holds the common set-up for the lost answers. Its two subclasses differ in
 * how many are lost: one fewer than kAsksPerRequest, so that the last ask succeeds, or all of
 * them, so that the start fails.
 */
#include "device/session/repeated_request.h"
#include "media/video_render_player_widget.h"
#include "support/security/stick_security.h"
#include "support/session/running_session.h"
#include "support/support.h"
#include "ui/device_window/os_form.h"
#include "vnet/slirp_handle.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QtEndian>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

constexpr int kContinuousFlag = 2;

// What the host is expected to do for a stick of this business version. The versions tested lie on
// both sides of each threshold: continuous reads begin with 9, the large MTU with 14, the subnet
// with 16 and gravity with 19.
struct Features {
    int version;
    bool continuousReads;
    bool largeMtu;
    bool negotiatedSubnet;
    bool gravityRotation;
};

class BusinessVersionTest : public testing::TestWithParam<Features> {};
INSTANTIATE_TEST_SUITE_P(
    , BusinessVersionTest,
    testing::Values(Features{8, false, false, false, false}, Features{9, true, false, false, false},
                    Features{13, true, false, false, false}, Features{14, true, true, false, false},
                    Features{15, true, true, false, false}, Features{16, true, true, true, false},
                    Features{18, true, true, true, false}, Features{19, true, true, true, true}),
    [](const auto& info) { return std::to_string(info.param.version); });

TEST_P(BusinessVersionTest, SwitchesOnWhatTheDeviceCanDo)
{
    const Features expected = GetParam();
    const RunningSession session({{"businessVersion", expected.version}});
    const SimulatedStick& stick = session.stick;

    for (const int read : {command::ReadScreen, command::ReadAudio, command::ReadNetwork}) {
        ASSERT_TRUE(awaitRequest(stick, read));
        // The first read counts, so the mode has to be settled before any read is sent.
        EXPECT_EQ(stick.requests(read).first().flags == kContinuousFlag, expected.continuousReads) << read;
    }
    EXPECT_TRUE(session.device->slirpManager()->isReady());
    // The bool compares as 0 or 1: the request is sent exactly once where the feature exists and
    // not at all elsewhere. The same holds for the subnet below.
    ASSERT_EQ(stick.requests(command::Mtu).size(), expected.largeMtu);
    if (expected.largeMtu) {
        EXPECT_EQ(qFromLittleEndian<quint32>(stick.requests(command::Mtu).first().payload.data()), 8192u);
    }
    EXPECT_EQ(stick.requests(command::Subnet).size(), expected.negotiatedSubnet);

    emit session.window()->requestScreenRotateAngle(90);
    EXPECT_TRUE(waitUntil([&] { return session.config()->getRotateAngle() == 90; }));
    // The angle in the config becomes 90 for every version, but the stick feels the turn, as an x
    // close to minus one g, just from version 19 on. For 18 both sides have to be false.
    EXPECT_EQ(stick.events("gravity").last()["x"].toDouble() < -9, expected.gravityRotation);
    EXPECT_EQ(!stick.requests(command::ReadRotation).isEmpty(), expected.gravityRotation);
}

TEST(Transfer, AStartDuringAStopFollowsWhenTheStopIsComplete)
{
    const LogCapture log;
    const RunningSession session;
    const auto* player = session.window()->videoRenderPlayerWidget();
    ASSERT_TRUE(waitUntil([&] { return player->hasRenderedFirstFrame(); }));
    // Taken before the restart. The number must be the same afterwards, because the connection
    // stays and has been checked already.
    const qsizetype exchanges = session.stick.requests(command::Security).size();
    // Turned off here to see that the restart does not switch it on again.
    session.config()->setClipboardState(false);

    // Holding back the answer to the reset for 300 ms keeps the stop unfinished while doWork()
    // asks for a start. Otherwise the stop might be over by then and nothing would be deferred.
    session.stick.fault({{"code", command::ResetServer}, {"delayMs", 300}});
    session.device->stopOsTransfer();
    session.device->stopOsForm();
    session.device->doWork();

    ASSERT_TRUE(awaitRequest(session.stick, command::StartScreen, 2));
    EXPECT_TRUE(log.contains("Transfer restart deferred until screen stop completes"));
    EXPECT_TRUE(
        waitUntil([&] { return player->hasRenderedFirstFrame() && session.device->isOsTransferStarted(); }));
    EXPECT_TRUE(waitUntil([&] { return session.device->slirpManager()->isReady(); }));
    EXPECT_EQ(session.stick.requests(command::Security).size(), exchanges) << "one check for each connection";
    EXPECT_FALSE(session.config()->getClipboardState());
}

TEST(Transfer, AStopEndsTheSoundAndTheNetworkButKeepsTheChannel)
{
    const RunningSession session;
    const auto network = session.device->slirpManager();
    ASSERT_TRUE(waitUntil([&] { return network->isReady(); }));

    emit session.window()->signalFormClose();
    // The state changes within the signal itself, so there is no wait; the audio threads may take
    // longer to end.
    EXPECT_FALSE(session.device->isOsTransferStarted());
    ASSERT_TRUE(waitUntil([] { return sessionThreads().filter("tarnix-audio").isEmpty(); }));
    // The network object is still there but refuses new work, giving -1 in place of a port.
    EXPECT_EQ(network->addHostForwardAnyPortBlocking(80, SlirpHandle::kLoopback), -1);
    // The check needs an answer from the stick, so it shows that the connection has outlived the
    // stop.
    EXPECT_TRUE(session.device->verifyDeviceBound());
}

QString shownPage(const os_form* window)
{
    return window->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
}

/// A bound, running stick that leaves one request of the start unanswered, as often as the parameter says.
class StartLeftUnanswered : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override
    {
        // The first reset is that of the background services.
        earlier = code() == command::ResetServer ? 1 : 0;
        bindToThisHost(stick);
        // "skip" lets the earlier reset through. For ResetServer the first request is answered and
        // the next lost() are dropped; for the other codes dropping begins with the first. This
        // has to be armed before the host exists, as the start then begins without a click.
        stick.fault({{"code", code()}, {"drop", true}, {"skip", earlier}, {"count", lost()}});
        device = host.emplace().find(stick);
        // Returns when the first ask to be lost has reached the stick, so each test begins with a
        // request left waiting.
        ASSERT_TRUE(awaitRequest(stick, code(), earlier + 1));
    }

    int code() const { return std::get<0>(GetParam()); }
    int lost() const { return std::get<1>(GetParam()); }

    /// Beyond the reads of the screen that came before.
    void expectTheScreenToCome()
    {
        // reads is 0 for a first start. A test that starts again sets it to the count so far, so
        // that old reads cannot satisfy this wait.
        ASSERT_TRUE(awaitRequest(stick, command::ReadScreen, reads + 1));
        EXPECT_TRUE(waitUntil([&] { return device->isOsTransferStarted(); }));
        EXPECT_FALSE(device->isOsFormHidden());
        ASSERT_TRUE(device->devicePage());
        EXPECT_EQ(shownPage(device->devicePage()), "videoRenderPlayerWidget");
    }

    void expectAQuitToEnd()
    {
        // Ends a test by showing that no thread is left waiting for an answer that was dropped.
        host->quit();
        EXPECT_TRUE(waitUntil([] { return sessionThreads().isEmpty(); }));
    }

    // Declared first, so that it captures from before the host is created until after it is
    // destroyed.
    const LogCapture log;
    const SimulatedStick stick{QJsonObject{{"mode", "os"}}};
    std::optional<SessionHost> host;
    QPointer<TarnixDevice> device;
    int earlier = 0;
    qsizetype reads = 0;
};

// Each of these becomes a test of its own in both suites, named by its code.
constexpr int kStartRequests[]
    = {command::ResetServer, command::Resolution, command::Versions, command::Density,
       command::StartScreen, command::Mtu,        command::Subnet};

class StartAnswerLost : public StartLeftUnanswered {};
INSTANTIATE_TEST_SUITE_P(, StartAnswerLost,
                         testing::Combine(testing::ValuesIn(kStartRequests),
                                          testing::Values(kAsksPerRequest - 1)),
                         [](const auto& info) { return std::to_string(std::get<0>(info.param)); });

TEST_P(StartAnswerLost, IsAskedAgainAndTheScreenComes)
{
    expectTheScreenToCome();
    // The lost asks and the one that was answered add up to kAsksPerRequest, after any earlier
    // reset.
    ASSERT_TRUE(awaitRequest(stick, code(), earlier + kAsksPerRequest));
    EXPECT_TRUE(log.contains("asking again"));
    EXPECT_TRUE(waitUntil([&] { return device->slirpManager()->isReady(); }));
    // Continuous reads depend on the version that the stick reports, so this shows that the
    // delayed start has still learned what the stick can do.
    EXPECT_TRUE(
        waitUntil([&] { return stick.requests(command::ReadScreen).last().flags == kContinuousFlag; }));
    EXPECT_FALSE(log.contains("Transfer initialization failed"));
    expectAQuitToEnd();
}

class StartNeverAnswered : public StartLeftUnanswered {};
INSTANTIATE_TEST_SUITE_P(, StartNeverAnswered,
                         testing::Combine(testing::ValuesIn(kStartRequests),
                                          testing::Values(kAsksPerRequest)),
                         [](const auto& info) { return std::to_string(std::get<0>(info.param)); });

TEST_P(StartNeverAnswered, TellsTheUserInTheWindowWhichStartsItAgain)
{
    // The window is already there while the first request waits, and the failure has to appear in
    // it, not in a new one.
    os_form* window = device->devicePage();
    ASSERT_TRUE(waitUntil([&] { return window && shownPage(window) == "startFailurePage"; }));
    EXPECT_TRUE(log.contains("Transfer initialization failed:") && log.contains("response timeout"));
    EXPECT_GE(stick.requests(code()).size(), earlier + kAsksPerRequest);
    EXPECT_FALSE(device->isOsFormHidden());
    EXPECT_TRUE(waitUntil([&] { return !device->isOsTransferStarted(); }));

    // Counted after the failed start has ended and before the click. The fault has used up its
    // count by now, so the retry gets its answers.
    reads = stick.requests(command::ReadScreen).size();
    window->findChild<QPushButton*>("retryButton")->click();
    expectTheScreenToCome();
    // The retry has to work in the same window.
    EXPECT_EQ(device->devicePage(), window);
    expectAQuitToEnd();
}

// The fault is still armed for the asks that the closed start did not make, so that one of them left waiting
// would take the answers of the next start from it.
TEST_P(StartNeverAnswered, AWindowClosedWhileARequestWaitsAsksNothingMoreAndStartsAfreshWhenOpened)
{
    os_form* window = device->devicePage();
    ASSERT_TRUE(window);
    // One ask has been dropped so far, which leaves kAsksPerRequest - 1 for the start that
    // follows.
    emit window->signalFormClose();
    EXPECT_TRUE(waitUntil([&] { return !device->isOsTransferStarted(); }));

    reads = stick.requests(command::ReadScreen).size();
    device->doWork();
    expectTheScreenToCome();
    EXPECT_TRUE(waitUntil([&] { return device->slirpManager()->isReady(); })) << "which needs 0, 24 and 34";
    // One ask from the closed start and kAsksPerRequest from the new one, the last of them
    // answered. A larger number would mean that the closed start had gone on asking.
    EXPECT_EQ(stick.requests(code()).size(), earlier + 1 + kAsksPerRequest);
    EXPECT_FALSE(log.contains("Transfer initialization failed"));
    EXPECT_FALSE(log.contains("still pending"));
    expectAQuitToEnd();
}

TEST_P(StartNeverAnswered, SurvivesAPull)
{
    stick.pull();
    // The device object of the bound stick stays, so the pointer can be used after the pull.
    host->awaitDevice(stick, DeviceKind::Unknown);
    EXPECT_FALSE(device->devicePage());
    ASSERT_TRUE(waitUntil([&] { return !device->isOsTransferStarted(); }));
    // Counted once the reads of the screen that may have started before the pull have all come.
    reads = stick.requests(command::ReadScreen).size();

    // Plugging in is enough: the screen has to come back without a doWork().
    stick.plug("os");
    expectTheScreenToCome();
    expectAQuitToEnd();
}

TEST(Transfer, AStickThatDoesNotAnswerTheBindingCheckGetsNoScreenUntilTheNextClick)
{
    const LogCapture log;
    const SimulatedStick stick{QJsonObject{{"mode", "os"}}};
    bindToThisHost(stick);
    // One check goes unanswered. Unlike the requests of a start, it is not followed by another
    // attempt until doWork() is called.
    stick.fault({{"code", command::Security}, {"drop", true}});
    SessionHost host;
    const QPointer<TarnixDevice> device = host.find(stick);

    ASSERT_TRUE(waitUntil([&] { return log.contains("did not pass the binding check"); }));
    EXPECT_TRUE(device->isOsFormHidden());
    EXPECT_TRUE(stick.requests(command::ReadScreen).isEmpty());
    device->doWork();
    ASSERT_TRUE(awaitRequest(stick, command::ReadScreen));
    EXPECT_FALSE(device->isOsFormHidden());
}

TEST(Transfer, ASoundDecoderThatCannotStartFailsTheStartWithItsReason)
{
    const LogCapture log;
    const RunningSession session;
    session.device->stopOsTransfer();
    // The decoder fails at once; the answer to the first stage comes well after.
    session.stick.fault({{"code", command::ResetServer}, {"delayMs", 500}});
    // Limits every FFmpeg allocation in the process to one byte, so that opening the decoder fails
    // with the out-of-memory text expected below.
    av_max_alloc(1);
    session.device->doWork();
    ASSERT_TRUE(waitUntil([&] {
        return log.contains(
            "Transfer initialization failed: \"start audio decoder failed: Cannot allocate memory");
    }));
    // The limit is global and has to be lifted before the next start, which needs a working
    // decoder.
    av_max_alloc(INT_MAX);
    EXPECT_TRUE(waitUntil([&] { return !session.device->isOsTransferStarted(); }));

    session.device->doWork();
    EXPECT_TRUE(awaitRequest(session.stick, command::ReadScreen, 2));
    EXPECT_TRUE(waitUntil([&] { return session.device->isOsTransferStarted(); }));
}

TEST(Transfer, AQuitEndsEvenWhenTheStickHasFrozen)
{
    RunningSession session;
    session.stick.set("frozen", true);
    // Input sent after the freeze gives the quit something under way to a stick that no longer
    // responds.
    session.window()->sendMouseEvent({10, 10}, true, false);
    session.host->quit();
    EXPECT_TRUE(waitUntil([] { return sessionThreads().isEmpty(); }));
}

} // namespace
