#include "cloud_stand_in.h"
#include "core/paths.h"
#include "signed_package.h"
#include "support/program/running_tarnix.h"
#include "support/support.h"

#include <QDir>
#include <QJsonDocument>

namespace {

void openAboutPage(const RunningTarnix& tarnix)
{
    tarnix.click("#configButton");
    tarnix.click("ConfigPage #navBar QAbstractButton", 1);
}

TEST(CloudInTheProgram, AnUpdateIsOfferedAtStartAndHandedToItsUpdater)
{
    const CloudStandIn cloud;
    const QString record = makeTempFolder() + "/record";
    // The package's updater writes what it was started with to the record file, which is how the
    // test sees the handover.
    cloud.offer(
        zipPackage(signPackage({{"updater.exe", recordingUpdater(record)}, {"lib/a.so", noise(50'000)}})));

    RunningTarnix tarnix;
    // The number is read while the program still runs, as it is expected in the updater's data
    // after the exit.
    const qint64 pid = tarnix.pid();
    tarnix.waitFor("UpdateDialog #titleLabel=Latest Version v9.0.0");
    tarnix.click("UpdateDialog #confirmButton=Update Now");
    tarnix.click("UpdateDialog #confirmButton=Install Now");
    EXPECT_TRUE(tarnix.waitForCleanExit());

    // The updater is a separate process, so its record may appear only after the program has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record); }));
    const QJsonObject expected{
        {"Tarnix-Language", "en-US"},
        {"Tarnix-Path", QFileInfo(programPath("Tarnix")).canonicalPath()},
        {"Tarnix-ProcessID", QString::number(pid)},
        {"Tarnix-Version", "9.0.0"},
    };
    // The data can be compared as text because QJsonObject keeps its keys sorted and the compact
    // form has no spaces.
    EXPECT_EQ(readFile(record),
              "--data\n" + QJsonDocument(expected).toJson(QJsonDocument::Compact).toBase64() + '\n');
}

TEST(CloudInTheProgram, DeepReleaseNotesNeitherCrashNorHoldTheStart)
{
    const CloudStandIn cloud;
    const QJsonObject offer{
        {"versionTag", "9.0.0"},
        {"description", QString("<table><tr><td>").repeated(3000) + "Deep"},
        {"completePackage", QJsonObject{{"url", cloud.packageUrl().toString()}}},
    };
    cloud.spoil(
        "check",
        "answer 200\n"
            + QJsonDocument(QJsonObject{{"code", 0}, {"data", offer}}).toJson(QJsonDocument::Compact));

    RunningTarnix tarnix;
    tarnix.waitFor("UpdateDialog #titleLabel=Latest Version v9.0.0");
    tarnix.click("UpdateDialog #cancelButton=Cancel");
    EXPECT_TRUE(tarnix.quit());
}

TEST(CloudInTheProgram, TheAboutPageChecksAndSendsFeedbackAndAStalledUploadDoesNotHoldUpTheExit)
{
    const CloudStandIn cloud;
    RunningTarnix tarnix;
    openAboutPage(tarnix);
    tarnix.click("#otaBtn");
    // The first check is the one made at the start, the second comes from the button.
    tarnix.await("the second check", [&] { return cloud.requests("check").size() == 2; });

    const auto sendFeedback = [&tarnix] {
        tarnix.click("#feedback_btn");
        tarnix.click("#feedbackType");
        tarnix.pressKeys("QComboBoxPrivateContainer", {"Down", "Return"});
        tarnix.replaceText("#feedbackEidt", "Slow");
        tarnix.replaceText("#contactEdit", "zoe");
        tarnix.click("#subBtn");
    };
    sendFeedback();
    tarnix.click("FeedbackDialog #backBtn=Confirm");
    EXPECT_TRUE(cloud.lastFeedback().contains("file"));

    cloud.spoil("upload", "error");
    sendFeedback();
    tarnix.waitFor("FeedbackDialog #resultLabel=Submitted without logs and pictures");
    tarnix.click("FeedbackDialog #backBtn=Confirm");
    EXPECT_FALSE(cloud.lastFeedback().contains("file"));

    cloud.spoil("upload", "silent");
    sendFeedback();
    tarnix.await("the third upload", [&] { return cloud.requests("upload").size() == 3; });
    EXPECT_TRUE(tarnix.quit());
    // Three uploads were begun but only two reports posted: one with its file and one without it
    // after the error. The stalled third ended with the program, and its archive was removed.
    EXPECT_EQ(cloud.requests("feedback").size(), 2);
    EXPECT_EQ(QDir(logDir()).entryList({"*.zip"}), QStringList());
}

} // namespace
