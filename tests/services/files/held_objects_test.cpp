/*
 * Floods the host with files and listings that the stick opens and keeps, and checks that it
 * grants VBinder::kMaxOpenFiles of them and refuses the rest. Descriptors and resident memory are
 * measured around the flood in the test's own process, since the host runs in it. The same session
 * must then still exchange data and save its settings.
 */
#include "binder/vbinder.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "support/binder/stick_binder.h"
#include "support/network/networked_session.h"
#include "support/support.h"

#include <QDir>

#include <gmock/gmock.h>

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool kFreedMemoryIsReturned = false; // the sanitizer holds it back, to catch late uses
#else
constexpr bool kFreedMemoryIsReturned = true;
#endif

/// What this process, the host, has in use.
struct Footprint {
    Footprint()
    {
        descriptors = QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        // The wanted line has the form "VmRSS:    1234 kB"; simplified() folds the padding into
        // single spaces, which makes the number field 1.
        for (const QByteArray& line : readFile("/proc/self/status").split('\n')) {
            if (line.startsWith("VmRSS:"))
                residentKiB = line.simplified().split(' ').value(1).toLongLong();
        }
    }

    qsizetype descriptors = 0;
    qint64 residentKiB = 0;
};

TEST(HeldObjects, AStickThatLetsGoOfNothingGetsNoMoreThanItsShare)
{
    if (const std::string reason = NetworkNamespace::whyUnavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    const QString folder = makeTempFolder();
    for (int number = 0; number < 100; ++number)
        writeFile(folder + "/file " + QString::number(number), "content");
    const NetworkedSession session({}, [&](ConfigManager& config) {
        config.setShareFolderPath(folder);
        config.setShareFolderState(true);
    });
    ASSERT_TRUE(
        waitUntil([&] { return StickBinder(session.stick(), "sharedFolderService").isHandedOver(); }));

    // Measured only after the service is handed over, so that the cost of setting up the session
    // does not count as growth.
    const Footprint before;
    constexpr int kEachKind = 50'000;
    const QJsonObject held = session.stick().controlWhileRunning(
        "share-hold", {{"file", "/file 0"}, {"folder", "/"}, {"count", kEachKind}});
    const Footprint after;
    qInfo() << "Growth:" << after.descriptors - before.descriptors << "descriptors,"
            << after.residentKiB - before.residentKiB << "KiB";

    // Each file and each listing that has not reached its end holds a descriptor.
    EXPECT_EQ(held["held"].toInteger(), VBinder::kMaxOpenFiles);
    // Two kinds at 50,000 each make 100,000 attempts, and each one beyond the limit must be
    // answered with a refusal.
    EXPECT_EQ(held["refused"].toInteger(), 2 * kEachKind - qint64(VBinder::kMaxOpenFiles));
    EXPECT_THAT(held["refusal"].toString().toStdString(), testing::HasSubstr("must release some first"));
    // Beyond them, only the event queues of the binder's threads.
    EXPECT_LE(after.descriptors - before.descriptors, qsizetype(VBinder::kMaxOpenFiles) + 64);
    if (kFreedMemoryIsReturned) {
        EXPECT_LE(after.residentKiB - before.residentKiB, 64 * 1024) << "KiB";
    }

    // Having reached the limit must not stall the rest of the session, so data still has to pass
    // both ways.
    const QByteArray upload = noise(100'000, 1);
    const QByteArray download = noise(100'000, 2);
    const NetworkedSession::Exchange exchange = session.exchange(upload, download);
    EXPECT_TRUE(exchange.atServer == upload);
    EXPECT_TRUE(exchange.atStick == download);

    // The old text is kept for comparison, and the wait allows for a save that lands after the
    // setter has returned.
    const QByteArray settings = readFile(configFilePath());
    session.config()->setShareFolderPath(makeTempFolder());
    EXPECT_TRUE(waitUntil([&] { return readFile(configFilePath()) != settings; }));
}

} // namespace
