#include "core/paths.h"
#include "support/program/main_road.h"
#include "support/support.h"

#include <QDirIterator>

#include <csignal>

namespace {

/// Installs this build into a folder of its own, and returns that.
QString install()
{
    QString prefix = makeTempFolder();
    const RunResult result = run("cmake", {"--install", programPath(".."), "--prefix", prefix});
    EXPECT_TRUE(result.succeeded()) << result.errors.toStdString();
    return prefix;
}

TEST(Installation, HoldsTheProgramsAndNoTestEquipment)
{
    const QDir prefix(install());
    QStringList files;
    for (QDirIterator entry(prefix.path(), QDir::Files, QDirIterator::Subdirectories); entry.hasNext();)
        files.append(prefix.relativeFilePath(entry.next()));
    files.sort();

    EXPECT_EQ(files, (QStringList{"bin/tarnix", "lib/tarnix/Tarnix", "lib/tarnix/assets/product.example.ini",
                                  "lib/tarnix/libtarnix_browser.so", "lib/tarnix/libtarnix_qr_detector.so",
                                  "lib/tarnix/tarnix-net", "lib/tarnix/tarnix_service",
                                  "lib/udev/rules.d/70-tarnix.rules", "share/applications/tarnix.desktop",
                                  "share/icons/hicolor/scalable/apps/tarnix.svg"}));
    EXPECT_TRUE(
        run("desktop-file-validate", {prefix.filePath("share/applications/tarnix.desktop")}).succeeded());
}

// With TARNIX_INSTALLED=/usr/bin/tarnix this tries the installed package instead.
TEST(Installation, BindsAStickAndBringsItsScreenBackAfterACrash)
{
    const QString program = qEnvironmentVariable("TARNIX_INSTALLED");
    const SimulatedStick stick({{"password", "2580"}});
    const RunningTarnix tarnix({}, program.isEmpty() ? install() + "/bin/tarnix" : program);
    enterProductKey(tarnix, stick);
    finishAdding(tarnix, "My stick");
    unlockWithPin(tarnix, "2580");
    waitForPicture(tarnix);
    tarnix.await("the watchdog",
                 [] { return readFile(logDir() + "/Tarnix_Service.log").contains("app path:"); });

    ::kill(static_cast<pid_t>(tarnix.pid()), SIGABRT);
    tarnix.waitForLog("starts unattended");
    waitForPicture(tarnix);
    EXPECT_EQ(tarnix.texts("#devNameLabel"), QStringList{"My stick"});
}

} // namespace
