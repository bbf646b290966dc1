/*
 * Checks the log file for its line format, its rotation and its order under several threads. Lines
 * pass through a queue to a writer, so each test calls `stopLogging` before it reads.
 */
#include "core/logging.h"
#include "core/paths.h"
#include "support/support.h"

#include <QDir>
#include <QRegularExpression>

#include <array>
#include <thread>
#include <vector>

TEST(Logging, WritesLinesWithTimeAndLevelOnlyWhileTheFileSinkIsOn)
{
    startLogging(ConsoleLogSink);
    qWarning("private");
    stopLogging();
    startLogging(FileLogSink);
    // `%%` is printf's way to write one percent sign, while the braces must come out as they are.
    // The pattern spans the whole file, so the line "private" would break the match.
    qWarning("100%% {} 完成");
    stopLogging();

    const QString text = readFile(logDir() + "/log.log");
    EXPECT_TRUE(text.contains(
        QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[WARN\] 100% \{\} 完成\n$)")))
        << qPrintable(text);
}

TEST(Logging, KeepsFiveOlderFilesOfTwoMebibytes)
{
    startLogging(FileLogSink);
    const QByteArray line(100'000, 'x');
    // Writes 20 MB, more than the 12.6 MB that six files of 2 MiB can hold, so the oldest lines
    // must have been dropped.
    for (int i = 0; i < 200; ++i)
        qInfo("%s", line.constData());
    stopLogging();

    const QFileInfoList files = QDir(logDir()).entryInfoList({"*.log"});
    EXPECT_EQ(files.size(), 6);
    for (const QFileInfo& file : files)
        EXPECT_LE(file.size(), 2 * 1024 * 1024);
}

TEST(Logging, KeepsTheLinesOfSeveralThreadsWholeAndInTheirOrder)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 400; // all fit the queue, however slow the writer
    startLogging(FileLogSink);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([thread] {
            for (int line = 0; line < kLines; ++line)
                qInfo("thread %d line %d", thread, line);
        });
    // No thread may still be logging when the log is stopped.
    for (std::thread& thread : threads)
        thread.join();
    stopLogging();

    // Holds the line number expected next from each thread; a gap, a repeat or a swap breaks the
    // comparison.
    std::array<int, kThreads> next{};
    const QRegularExpression form(R"(\] \[INFO\] thread (\d) line (\d+)$)");
    const QString text = QString::fromUtf8(readFile(logDir() + "/log.log"));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = form.match(line);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(line);
        const int thread = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).toInt(), next.at(thread)++) << qPrintable(line);
    }
    // Catches lines lost at the end, which the loop cannot notice.
    EXPECT_EQ(next, (std::array<int, kThreads>{kLines, kLines, kLines, kLines}));
}
