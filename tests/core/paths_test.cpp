/*
 * Checks that testing a folder for writing leaves no file there, whether the test succeeds or
 * fails.
 */
#include "core/paths.h"
#include "support/files.h"
#include "support/run.h"
#include "support/support.h"

#include <QDir>

namespace {

// Includes hidden entries, so a dot file left behind would show.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(Paths, TheProbeOfAFolderLeavesNothingBehindEvenOnAFullDisk)
{
    const QString folder = makeTempFolder();
    EXPECT_TRUE(isDirectoryWritable(folder));
    EXPECT_EQ(entriesOf(folder), QStringList());

    // A tiny file system can be filled without touching the real disk; mounting it needs the
    // rights to do so.
    const RunResult mount = run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder});
    ASSERT_TRUE(mount.succeeded()) << qPrintable(mount.output);
    QFile filler(folder + "/filler");
    // Unbuffered, so that `write` itself reports the full disk and ends the loop.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'x')) > 0) {}
    filler.close();

    EXPECT_FALSE(isDirectoryWritable(folder));
    EXPECT_EQ(entriesOf(folder), QStringList{"filler"});
    run("umount", {folder});
}
