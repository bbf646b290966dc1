#include "core/logging.h"
#include "core/paths.h"
#include "support/support.h"

#include <QDir>
#include <QRegularExpression>

TEST(Logging, WritesLinesWithTimeAndLevelOnlyWhileTheFileSinkIsOn)
{
    startLogging(ConsoleLogSink);
    qWarning("private");
    stopLogging();
    startLogging(FileLogSink);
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
    for (int i = 0; i < 200; ++i)
        qInfo("%s", line.constData());
    stopLogging();

    const QFileInfoList files = QDir(logDir()).entryInfoList({"*.log"});
    EXPECT_EQ(files.size(), 6);
    for (const QFileInfo& file : files)
        EXPECT_LE(file.size(), 2 * 1024 * 1024);
}
