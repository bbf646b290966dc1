/*
 * Plugs simulated sticks in and out and checks which arrivals and removals the repository reports,
 * in which order and how soon. `Listener` overrides the two hooks and writes each call down as a
 * line of text, which the tests take with `next`. Scans run after a delay from the event loop, so
 * a test shortens the delays to be quick, or sets them to an hour to prove that a report came by
 * another way. The product settings must be in place before a scan, since they hold the USB ids to
 * look for.
 */
#include "core/paths.h"
#include "device/link/usb_io_repository.h"
#include "support/stick/simulated_stick.h"
#include "support/support.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QThread>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

/// Writes down what its hooks hear, as "+serial kind" and "-serial kind".
class Listener : public UsbIoRepository {
public:
    // Short enough for a test to see several scans, yet apart, so that a removal is looked at
    // sooner than an arrival.
    Listener() { setRescanDelays({.arrival = 30ms, .removal = 10ms, .failedOpen = 20ms}); }

    QStringList next(qsizetype count)
    {
        EXPECT_TRUE(waitUntil([&] { return heard.size() >= count; }));
        return std::exchange(heard, {});
    }

    QStringList heard;
    QSharedPointer<UsbIo> lastAdded;
    std::function<void()> whileAdding;

private:
    void onUsbIoAdded(QSharedPointer<UsbIo> usbIo, bool quiet) override
    {
        // The hooks must run on the repository's own thread, as they touch its members without a
        // lock.
        EXPECT_EQ(QThread::currentThread(), thread());
        heard += '+' + usbIo->serial() + ' ' + usbIo->kindName() + (quiet ? " quiet" : "");
        lastAdded = usbIo;
        // The hook is cleared before it runs, so an arrival that comes while it waits does not
        // start it again.
        if (whileAdding)
            std::exchange(whileAdding, {})();
    }

    void onUsbIoRemoved(QSharedPointer<UsbIo> usbIo) override
    {
        heard += '-' + usbIo->serial() + ' ' + usbIo->kindName();
    }
};

class Repository : public testing::Test {
protected:
    static QJsonObject named(const QString& serial, QJsonObject settings = {})
    {
        settings["serial"] = serial;
        settings["bare"] = true;
        return settings;
    }

    // Without these settings a scan has no USB ids to look for, as the last test shows.
    void SetUp() override { SimulatedStick::installProductSettings(); }

    LogCapture log;
};

TEST_F(Repository, FollowsAStickThroughItsModes)
{
    Listener repository;
    SimulatedStick stick(named("A", {{"restartMs", 0}}));
    EXPECT_THAT(repository.next(1), ElementsAre("+A MassStorage"));

    stick.control("restart", {{"mode", "os"}});
    EXPECT_THAT(repository.next(2), ElementsAre("-A MassStorage", "+A Vorda"));

    // Both changes have happened by the time of the scan, which reports the removal first.
    stick.plug("off");
    EXPECT_THAT(repository.next(2), ElementsAre("-A Vorda", "+A Unknown USB"));

    stick.kill();
    EXPECT_THAT(repository.next(1), ElementsAre("-A Unknown USB"));
}

TEST_F(Repository, OnlyTheFirstScanIsQuietAndOnlyOurIdsCount)
{
    // Its USB id is not among the product's, so neither "+X" nor "-X" may show up.
    SimulatedStick foreign(named("X", {{"usbId", "1209:0004"}}));
    SimulatedStick first(named("A"));
    SimulatedStick second(named("B", {{"mode", "os"}}));
    Listener repository;
    repository.scheduleFirstScan(true);
    // Both sticks were there before the scan, and their order within it is left open.
    EXPECT_THAT(repository.next(2), UnorderedElementsAre("+A MassStorage quiet", "+B Vorda quiet"));

    // The mode is the same as before, but the device is a new one: it is removed and added again,
    // this time without "quiet".
    second.plug("os");
    EXPECT_THAT(repository.next(2), ElementsAre("-B Vorda", "+B Vorda"));
}

TEST_F(Repository, AnEarlierScanIsNotPutOff)
{
    SimulatedStick stick(named("A"));
    Listener repository;
    repository.requestRescan();
    // The first request is due in 30 ms. If the second replaced it, the stick would not be
    // reported for an hour.
    repository.setRescanDelays({.arrival = 1h});
    repository.requestRescan();
    EXPECT_THAT(repository.next(1), ElementsAre("+A MassStorage"));
}

TEST_F(Repository, AVanishedHandleIsReportedWithoutWaitingForTheNotifier)
{
    Listener repository;
    SimulatedStick stick(named("A", {{"mode", "os"}}));
    repository.next(1);
    // With an hour's delay the notifier cannot bring about the report in time. It has to come from
    // the read below, which fails on the pulled stick.
    repository.setRescanDelays({.arrival = 1h, .removal = 1h});

    stick.pull();
    EXPECT_FALSE(repository.lastAdded->readStatusByte(1s));
    EXPECT_THAT(repository.next(1), ElementsAre("-A Vorda"));
}

TEST_F(Repository, SleepRemovesEveryStickAndWakeFindsThemAgain)
{
    Listener repository;
    SimulatedStick stick(named("A"));
    repository.next(1);

    repository.stopHotplugMonitoring();
    // The removal is reported before `stopHotplugMonitoring` returns, so there is no wait here.
    EXPECT_THAT(std::exchange(repository.heard, {}), ElementsAre("-A MassStorage"));
    stick.plug("os");
    // While monitoring is stopped, neither the new device nor an explicit request leads to a scan.
    repository.requestRescan();
    EXPECT_FALSE(waitUntil([&] { return !repository.heard.isEmpty(); }, 300ms));

    // A second start is harmless, and the stick is reported once, in the mode it has on waking.
    repository.startHotplugMonitoring();
    repository.startHotplugMonitoring();
    repository.requestRescan();
    EXPECT_THAT(repository.next(1), ElementsAre("+A Vorda"));
}

TEST_F(Repository, ReportsAPullWhileAHookWaitsInADialog)
{
    Listener repository;
    SimulatedStick stick(named("A"));
    // The hook turns the event loop as a dialog would. The removal has to be heard inside that
    // loop, while the call that reported the arrival has not yet returned.
    repository.whileAdding = [&] {
        stick.pull();
        EXPECT_TRUE(waitUntil([&] { return repository.heard.size() == 2; }));
    };
    EXPECT_THAT(repository.next(2), ElementsAre("+A MassStorage", "-A MassStorage"));
}

TEST_F(Repository, NamesTheUdevRuleOnceAndKeepsTrying)
{
    Listener repository;
    SimulatedStick stick(named("A", {{"accessDenied", true}}));
    ASSERT_TRUE(waitUntil([&] { return log.contains("permission denied"); }));
    // Opening is tried again 20 ms after a failure, so 200 ms leave room for several attempts,
    // which must not repeat the message.
    EXPECT_FALSE(waitUntil([&] { return log.count("permission denied") > 1; }, 200ms));
    // The file that the message names has to exist under that name in the packaging folder.
    EXPECT_TRUE(log.contains("70-tarnix.rules"));
    EXPECT_TRUE(QFile::exists(sourcePath("packaging/70-tarnix.rules")));

    stick.set("accessDenied", false);
    EXPECT_THAT(repository.next(1), ElementsAre("+A MassStorage"));
}

TEST_F(Repository, ABadOrSilentStickDoesNotKeepOthersOut)
{
    // This stick is refused for its serial, and the next one does not answer in time. Neither may
    // hold up "C", which is reported first.
    SimulatedStick badSerial(named("../A"));
    SimulatedStick silent(named("B", {{"silent", true}}));
    SimulatedStick good(named("C"));
    Listener repository;
    repository.requestRescan();
    EXPECT_THAT(repository.next(1), ElementsAre("+C MassStorage"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("timed out") && log.contains("its serial"); }));

    // The silent stick was not given up: once it answers, a later attempt adds it.
    silent.set("silent", false);
    EXPECT_THAT(repository.next(1), ElementsAre("+B MassStorage"));
}

TEST(RepositoryWithoutProductSettings, SaysWhatIsMissing)
{
    const LogCapture log;
    // The message is there as soon as `scheduleFirstScan` returns; nothing waits for a scan.
    QFile::remove(dataRootDir() + "/product.ini");
    UsbIoRepository repository;
    repository.scheduleFirstScan(true);
    EXPECT_TRUE(log.contains("\"usb/ids\" is not set"));
}

} // namespace
