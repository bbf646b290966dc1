#include "support/soak/census.h"
#include "support/soak/ledger.h"
#include "support/soak/soak.h"
#include "support/support.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

// `scripts/bench soak` plays 200 of these.
TEST(Soak, AFewRoundsOfFaultsLoseNothingLeakNothingAndLogNoSecret)
{
    const SoakResult result = runSoak(1, 3);
    EXPECT_EQ(result.failures, QStringList());
    EXPECT_EQ(result.leaked, 0);
}

TEST(Census, LeavesOutThePoolsThreadsWithTheirDescriptorsButNoOthers)
{
    QThreadPool pool;
    QSemaphore started;
    QSemaphore release;
    const qint64 self = QCoreApplication::applicationPid();
    const Census before(self);
    for (int i = 0; i < 3; ++i) {
        pool.start([&] {
            started.release();
            release.acquire();
        });
    }
    ASSERT_TRUE(started.tryAcquire(3, kPatience));
    QThread other;
    other.setObjectName("other");
    other.start();
    ASSERT_TRUE(waitUntil([&] { return Census(self).over(before).threads == QStringList{"other"}; }));
    const Census during(self);
    release.release(3);
    other.quit();
    other.wait();

    const Census::Growth growth = during.over(before);
    EXPECT_EQ(growth.threads, QStringList{"other"});
    EXPECT_EQ(growth.descriptors, QStringList{"anon_inode:[eventfd]"});
}

TEST(Ledger, SaysWhereADamagedFileFirstDiffersAndWhatItHoldsInstead)
{
    Ledger ledger;
    const QString folder = makeTempFolder();
    const QByteArray before = noise(200'000, 1);
    const QByteArray now = noise(150'000, 2);
    const QByteArray others = noise(100'000, 3);
    writeFile(folder + "/the other's", others);
    ledger.expectFile(folder + "/the other's", others);

    const struct {
        const char* name;
        QByteArray found;
        QStringList said;
    } cases[] = {
        {"older",
         before,
         {"it has 200000 bytes where version 2 of ", "has 150000",
          "it holds version 1 of " + folder + "/older;"}},
        {"the other's twin", others, {"it holds version 1 of " + folder + "/the other's;"}},
        {"partial",
         now.first(70'000),
         {"first difference is at byte 70000",
          "it holds the first 70000 bytes of version 2 of " + folder + "/partial;"}},
        {"chunk lost",
         now.first(65'536) + now.sliced(131'072),
         {"first difference is at byte 65536, from where it goes on with byte 131072", "no known content"}},
        {"empty", {}, {"it is empty"}},
    };
    for (const auto& [name, found, said] : cases) {
        ledger.expectFile(folder + '/' + name, before);
        ledger.expectFile(folder + '/' + name, now);
        writeFile(folder + '/' + name, found);
    }
    const QStringList breaches = ledger.audit();
    for (const auto& [name, found, said] : cases) {
        const QStringList reports = breaches.filter(folder + '/' + name + " is damaged");
        ASSERT_EQ(reports.size(), 1) << name << qPrintable(breaches.join("\n"));
        for (const QString& words : said)
            EXPECT_TRUE(reports[0].contains(words)) << qPrintable(reports[0]);
    }
    EXPECT_EQ(breaches.size(), std::size(cases));
    EXPECT_EQ(ledger.audit(), QStringList()) << "each breach is reported once";
}
