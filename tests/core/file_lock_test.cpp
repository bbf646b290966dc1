/*
 * Checks that a lock has one holder at a time, falls free when the holder goes, and reports
 * failure through `isHeld()`.
 */
#include "platform/file_lock.h"
#include "support/files.h"
#include "support/support.h"

#include <QProcess>

TEST(FileLock, IsTakenInTurnAndNeverOutlivesItsHolder)
{
    const QString path = makeTempFolder() + "/turn.lock";
    {
        const platform::FileLock first(path, 0ms);
        ASSERT_TRUE(first.isHeld());
        const auto started = std::chrono::steady_clock::now();
        // The refusal holds within one process too, and comes only after the full wait.
        EXPECT_FALSE(platform::FileLock(path, 100ms).isHeld());
        EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    }
    EXPECT_TRUE(platform::FileLock(path, 0ms).isHeld());

    // A holder that is killed leaves the lock free at once, with its file in place.
    QProcess holder;
    // `exec` replaces the shell with `sleep`, so the process that is killed is the one that has
    // descriptor 9 open.
    holder.start("sh", {"-c", R"(exec 9>>"$0" && flock 9 && exec sleep 60)", path});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return !platform::FileLock(path, 0ms).isHeld(); }));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(platform::FileLock(path, 0ms).isHeld());
}

TEST(FileLock, IsNotHeldWhereItsFileCannotBeMade)
{
    // No path, a missing folder, and a path that is itself a folder.
    for (const QString& path : {QString(), makeTempFolder() + "/missing/turn.lock", makeTempFolder()})
        EXPECT_FALSE(platform::FileLock(path, 0ms).isHeld()) << qPrintable(path);
}
