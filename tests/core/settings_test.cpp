/*
 * Checks the settings of single devices, those of the whole application and the product file.
 * `ConfigManager` and `AppSettings` share one settings file, so a value set through one can be
 * read through the other. A second `ConfigManager` of the same name shows what was stored, as
 * opposed to what the first one remembers. The later tests turn to the file itself: several
 * writers, a kill, the order of system calls and damage.
 */
#include "core/app_settings.h"
#include "core/config_manager.h"
#include "core/paths.h"
#include "core/product_settings.h"
#include "platform/process.h"
#include "support/support.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(DeviceSettings, KeepStoredValuesAndForgetThoseOfTheRun)
{
    ConfigManager first("A");
    first.setDeviceName("工作");
    first.setSKU("");
    first.setMuteState(false);
    first.setCompatibilityMode(false);
    first.setDeviceState(deviceState::kBound);
    first.setOsTransferStart(true);

    // Name and mute state come back from the file, and the empty SKU reads as the default.
    // Compatibility mode, device state and the transfer flag belong to the run and start afresh.
    const ConfigManager again("A");
    EXPECT_EQ(again.getDeviceName(), "工作");
    EXPECT_EQ(again.getSKU(), "Tarnix K7");
    EXPECT_FALSE(again.getMuteState());
    EXPECT_TRUE(again.getCompatibilityModeInitState());
    EXPECT_EQ(again.getDeviceState(), 0);
    EXPECT_FALSE(again.isOsTransferStart());

    // Mute is on by default, so the `false` read for "A" above must have been stored.
    EXPECT_TRUE(ConfigManager("B").getMuteState());
    // Only the owner may read or write the file.
    EXPECT_EQ(run("stat", {"-c%a", configFilePath()}).output, "600\n");
}

TEST(DeviceSettings, SignalOnlyRealChanges)
{
    ConfigManager config("A");
    const QSignalSpy changes(&config, &ConfigManager::ClipboardStateChanged);
    config.setClipboardState(true);
    config.setClipboardState(true);
    // Four calls give one signal: the second `true` changes nothing, and the `false` is refused
    // while the input is blocked.
    config.setTarnVaneInputBlocked(true);
    config.setClipboardState(false);

    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(config.getClipboardState());
}

TEST(DeviceSettings, FollowTheApplicationWideChoices)
{
    const ConfigManager before("A");
    EXPECT_EQ(before.getBackupPath(), dataRootDir() + "/Backup");
    EXPECT_EQ(before.getExitFullScreenKeys(), QSet<TarnixKey>{122});

    AppSettings::setValue("backup/defualtPath", "/media/backups");
    // An entry that is not a number is dropped, and the others still count.
    AppSettings::setValue("exit/bindKey", QStringList{"17", "junk", "81"});
    const ConfigManager after("A");
    EXPECT_EQ(after.getBackupPath(), "/media/backups");
    EXPECT_EQ(after.getExitFullScreenKeys(), (QSet<TarnixKey>{17, 81}));
}

TEST(DeviceSettings, ARemovedGroupStaysRemovedUntilItIsReset)
{
    ConfigManager config("A");
    // Its name begins with "A", so a removal that compared bare prefixes would take this group
    // along.
    ConfigManager neighbour("AB");
    config.setDeviceName("old");
    neighbour.setDeviceName("neighbour");

    config.removeConfig();
    // A setter that comes late must not bring the removed group back.
    config.setDeviceVersion("late");
    EXPECT_TRUE(AppSettings::group("A").isEmpty());
    EXPECT_EQ(AppSettings::value("AB/device/name"), "neighbour");

    // Lifts that block: the old name stays gone, but new values are stored again.
    config.resetConfig();
    EXPECT_EQ(config.getDeviceName(), "");
    config.setDeviceName("new");
    EXPECT_EQ(AppSettings::value("A/device/name"), "new");
}

TEST(DeviceSettings, ASerialThatNamesAnApplicationKeyLeavesThatKeyAlone)
{
    // The serial is the part before the first slash: "bindDevices" equals a whole key, "log" the
    // group that another key lies in.
    for (const QString key : {"bindDevices", "log/state"}) {
        const QString serial = key.section('/', 0, 0);
        AppSettings::setValue(key, "kept");
        ConfigManager config(serial);
        config.setDeviceName("name");
        config.removeConfig();
        EXPECT_EQ(AppSettings::value(key), "kept");
        EXPECT_EQ(ConfigManager(serial).getDeviceName(), "");
    }
}

// Every write concerns one shared file, so a writer that saved an outdated copy of it would wipe
// out keys of the others.
TEST(SettingsFile, LosesNothingToWritersOnSeveralThreads)
{
    constexpr int kWriters = 4;
    constexpr int kRounds = 20;
    ConfigManager shared("shared");
    std::vector<std::jthread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&shared, writer] {
            for (int round = 0; round < kRounds; ++round) {
                // Reading and appending are two steps, so threads may overwrite each other's
                // letter and the final length is not fixed. The test therefore only compares the
                // stored name with the remembered one.
                shared.setDeviceName(shared.getDeviceName() + 'x');
                AppSettings::setValue(QString("keys/%1-%2").arg(writer).arg(round), true);
            }
        });
    }
    // Destroying a `jthread` joins it, so all 4 × 20 = 80 keys are written before they are
    // counted.
    writers.clear();

    EXPECT_EQ(AppSettings::group("keys").size(), kWriters * kRounds);
    EXPECT_EQ(ConfigManager("shared").getDeviceName(), shared.getDeviceName());
}

TEST(SettingsFile, SurvivesAKillDuringAWrite)
{
    // Each child starts as Tarnix does, with no knowledge of the file, and writes until it is killed.
    for (int round = 0; round < 10; ++round) {
        // Read before the fork, so that any difference seen later is the child's work.
        const QByteArray before = readFile(configFilePath());
        const pid_t child = ::fork();
        if (child == 0) {
            AppSettings::setValue(QString("rounds/%1").arg(round), true);
            // Never ends, so the child cannot return into the test run. A new seed gives each
            // write other content, and the size makes it likely that the kill falls into a write.
            for (quint32 seed = 0;; ++seed)
                AppSettings::setValue("ballast", noise(200'000, seed));
        }
        // The key of the round is the child's first write, so a changed file already contains it.
        EXPECT_TRUE(waitUntil([&] { return readFile(configFilePath()) != before; }));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // One key for each round: no kill may cost an earlier one.
    EXPECT_EQ(AppSettings::group("rounds").size(), 10);
}

/// A kill leaves what the kernel has; a power cut only what has reached the disk: the new file, and then the
/// folder that gives it its name. Both must be there before a change is reported saved.
TEST(SettingsFile, ReachesTheDiskBeforeAChangeIsReportedSaved)
{
    constexpr char kTracedRun[] = "TARNIX_TRACED_SAVE";
    const QString saved = QDir::temp().filePath("reported-saved");
    // This test starts itself again under `strace`, and the variable tells the two runs apart. The
    // inner one only saves and then touches a path that serves as a marker in the trace.
    if (qEnvironmentVariableIsSet(kTracedRun)) {
        ASSERT_TRUE(AppSettings::setValue("language", "en_US"));
        ::access(QFile::encodeName(saved), F_OK); // marks the moment in the trace
        return;
    }

    const QString trace = QDir::temp().filePath("trace");
    // The leak check cannot run in a traced process; the other checks of the sanitizers can.
    const QString sanitizers = qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0";
    const RunResult traced
        = run("strace",
              {"-f", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,linkat,access",
               "env", QString(kTracedRun) + "=1", "ASAN_OPTIONS=" + sanitizers, platform::executablePath(),
               "--gtest_filter=SettingsFile.ReachesTheDiskBeforeAChangeIsReportedSaved"});
    ASSERT_TRUE(traced.succeeded()) << traced.errors.toStdString();

    // With -y a descriptor shows as 5</its/path>.
    const QStringList calls = QString::fromLocal8Bit(readFile(trace)).split('\n');
    // Matches a call that gives a file the name `config.bin` and captures the folder it lies in.
    const QRegularExpression naming(R"(^\d+ +(rename|renameat2?|linkat)\(.*, "(.*)/config\.bin"[,)])");
    qsizetype named = -1;
    QString folder;
    qsizetype reported = -1;
    // Keeps the last call of each kind, so earlier saves in the same run do not count.
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (const QRegularExpressionMatch match = naming.match(calls[i]); match.hasMatch()) {
            named = i;
            folder = match.captured(2);
        }
        if (calls[i].contains(QStringLiteral("access(\"%1\"").arg(saved)))
            reported = i;
    }
    ASSERT_GE(named, 0) << "the settings file is never given its name";
    // Also fails when the marker is missing, as `reported` is then still -1.
    ASSERT_GT(reported, named);
    // The calls strictly between the two: with `named` 10 and `reported` 14 these are 11, 12 and
    // 13.
    const QStringList between = calls.mid(named + 1, reported - named - 1);
    EXPECT_TRUE(std::ranges::any_of(between,
                                    [&](const QString& call) {
                                        // The sync must be of this very folder, shown between the
                                        // angle brackets, and must have returned 0. The path is
                                        // escaped, as it may contain characters with a meaning in
                                        // a pattern.
                                        return call.contains(QRegularExpression(
                                            R"( f(data)?sync\(\d+<)" + QRegularExpression::escape(folder)
                                            + ">\\) = 0"));
                                    }))
        << "the folder " << folder.toStdString() << " is not synced before the change is reported saved:\n"
        << calls.mid(named, reported - named + 1).join('\n').toStdString();
}

TEST(SettingsFile, ADamagedOneIsSetAsideWhole)
{
    AppSettings::setValue("bindDevices", QStringList{"A"});
    // One missing byte at the end is enough to count as damage.
    const QByteArray damaged = readFile(configFilePath()).chopped(1);
    writeFile(configFilePath(), damaged);

    const LogCapture log;
    // The first access finds the damage and yields no value; the settings can be written again
    // right after it.
    EXPECT_FALSE(AppSettings::value("bindDevices").isValid());
    EXPECT_TRUE(AppSettings::setValue("language", "en_US"));
    EXPECT_EQ(AppSettings::value("language"), "en_US");

    const QFileInfoList kept = QDir(dataRootDir()).entryInfoList({"config.bin.damaged-*"});
    // Stops here if there is no such file, because `first()` needs an entry.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(kept.first().filePath()), damaged);
    // Three accesses follow the damage, but it is reported once.
    EXPECT_EQ(log.count("the settings file is damaged"), 1);
}

TEST(ProductSettingsFile, SaysWhichValueIsMissingAndWhere)
{
    writeFile(dataRootDir() + "/product.ini", "[web]\nstatement = One, two\n");
    // The comma does not split the value into a list.
    EXPECT_EQ(ProductSettings::require("web/statement"), "One, two");
    try {
        ProductSettings::require("api/url");
        // Reached only if `require` returns instead of throwing.
        FAIL();
    } catch (const MissingProductSetting& error) {
        EXPECT_EQ(error.what(), "\"api/url\" is not set in " + dataRootDir() + "/product.ini");
    }
}
