/*
 * Checks that text from outside can neither start a new line in the log nor flood it, first on the
 * returned text and then in the written file.
 */
#include "core/log_text.h"
#include "core/logging.h"
#include "core/paths.h"
#include "support/support.h"

#include <QFile>

namespace {

TEST(LogText, KeepsEachOutsideTextOnItsLineAndWithinItsBound)
{
    const QString forged = "\n[2026-01-01 00:00:00.000] [INFO] feedback success:";
    // The bound applies to the escaped text: 300 newlines take two characters each, so 250 of them
    // fill the 500, while the note counts the original 300. A backslash is doubled, which keeps a
    // typed `\n` apart from an escaped newline. The emoji after 499 letters is a surrogate pair
    // and must not be cut in half.
    const std::pair<QString, QString> cases[] = {
        {"plain 文字 😀", "plain 文字 😀"},
        {"a" + forged, "a\\n[2026-01-01 00:00:00.000] [INFO] feedback success:"},
        {"\r\t\\n", "\\r\\t\\\\n"},
        {QString("nul") + QChar(0) + "\x1b[2J\x7f", "nul\\x00\\x1b[2J\\x7f"},
        {QString::fromUtf16(u"\u0085next\u2028line\u2029para"), "\\x85next\\u2028line\\u2029para"},
        {QString::fromUtf16(u"\u202Eevil\u2066"), "\\u202eevil\\u2066"},
        {QString(QChar(0xD800)) + "lone", "\\ud800lone"},
        {QString(600, 'x'), QString(500, 'x') + "… [600 characters in all]"},
        {QString(300, '\n'), QString("\\n").repeated(250) + "… [300 characters in all]"},
        {QString(499, 'x') + "😀", QString(499, 'x') + "😀"},
    };
    for (const auto& [text, logged] : cases)
        EXPECT_EQ(logText(text).toString(), logged) << qPrintable(logged);

    EXPECT_EQ(logText(QByteArray("bad \xff utf-8")).toString(), "bad \uFFFD utf-8");
    // 20 << 20 is 20971520; for a `QByteArray` the note counts bytes.
    EXPECT_EQ(logText(QByteArray(20 << 20, '\n')).toString(),
              QString("\\n").repeated(250) + "… [20971520 bytes in all]");
    EXPECT_EQ(logText("short", 3).toString(), "sho… [5 bytes in all]");
}

TEST(LogText, WritesOneLineIntoTheLogFile)
{
    const QString file = logDir() + "/log.log";
    // Lines from earlier runs would spoil the count of two.
    QFile::remove(file);
    startLogging(FileLogSink);
    qWarning() << "refused:" << logText(QByteArray("<Error>\n[2026-01-01] [INFO] forged\r\n</Error>"));
    qWarning().noquote() << QString("arg: %1").arg(logText("two\nlines").toString());
    // Comes before the reading, so that both lines are in the file.
    stopLogging();
    const QStringList lines = QString(readFile(file)).split('\n', Qt::SkipEmptyParts);
    QFile::remove(file);
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[0].endsWith("[WARN] refused: <Error>\\n[2026-01-01] [INFO] forged\\r\\n</Error>"));
    EXPECT_TRUE(lines[1].endsWith("[WARN] arg: two\\nlines"));
}

} // namespace
