#include "platform/desktop/opener.h"
#include "platform/desktop/window_system.h"
#include "platform/open_file_limit.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>

namespace {

/// A program that writes down the environment and the open-file limit that it was started with.
class RecordingProgram {
public:
    explicit RecordingProgram(const QString& path)
        : path(path)
    {
        writeFile(path, "#!/bin/sh\nulimit -n >\"$0.limit\"\nenv >\"$0.new\" && mv \"$0.new\" \"$0.env\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }

    /// Empty until it has run.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment;
        QFile record(path + ".env");
        if (!record.open(QIODevice::ReadOnly))
            return environment;
        for (const QByteArray& line : record.readAll().split('\n')) {
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                environment.insert(QString::fromLocal8Bit(line.left(equals)),
                                   QString::fromLocal8Bit(line.mid(equals + 1)));
        }
        return environment;
    }

    /// Known once the environment is.
    QString openFileLimit() const { return readFile(path + ".limit").trimmed(); }

    const QString path;
};

// A Wayland desktop starts Tarnix with QT_QPA_PLATFORM=wayland, and Tarnix runs on X11 through Xwayland. The
// browser, file manager or updater that it starts are the desktop's, and run as the desktop would run them.
TEST(OtherPrograms, GetTheEnvironmentThatThisProgramWasStartedWith)
{
    const QString folder = makeTempFolder();
    const RecordingProgram opener(folder + "/xdg-open");
    const RecordingProgram updater(folder + "/updater");
    qputenv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");

    ASSERT_TRUE(platform::chooseWindowSystem().usable);
    platform::setOwnEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX", "1");
    platform::setOwnEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX", "0");
    ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
    ASSERT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "0");

    QObject context;
    bool failed = false;
    platform::openExternally(QUrl("https://example.org/"), &context, [&] { failed = true; });
    ASSERT_TRUE(platform::startDetached(updater.path));
    for (const RecordingProgram* program : {&opener, &updater}) {
        SCOPED_TRACE(qPrintable(program->path));
        ASSERT_TRUE(waitUntil([&] { return !program->environment().isEmpty(); }));
        const QProcessEnvironment environment = program->environment();
        EXPECT_EQ(environment.value("QT_QPA_PLATFORM"), QString("wayland"));
        EXPECT_FALSE(environment.contains("QTWEBENGINE_DISABLE_SANDBOX"));
        EXPECT_EQ(environment.value("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        EXPECT_EQ(environment.value("PATH"), qEnvironmentVariable("PATH"))
            << "what was changed elsewhere stays";
    }
    EXPECT_TRUE(waitUntil([] { return qApp->findChildren<QProcess*>().isEmpty(); })) << "the opener ends";
    EXPECT_FALSE(failed);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "this program keeps its own";
}

// Tarnix raises its own limit for the stick's network. Programs that watch their files with select() fail
// beyond the usual limit, so the programs that it starts get the one that it was started with.
TEST(OtherPrograms, GetTheOpenFileLimitThatThisProgramWasStartedWith)
{
    const QString folder = makeTempFolder();
    const RecordingProgram opener(folder + "/xdg-open");
    const RecordingProgram updater(folder + "/updater");
    qputenv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(256, files.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GT(platform::raiseOpenFileLimit(), files.rlim_cur) << "the hard limit is the soft one here";

    QObject context;
    platform::openExternally(QUrl("https://example.org/"), &context, [] {});
    ASSERT_TRUE(platform::startDetached(updater.path));
    for (const RecordingProgram* program : {&opener, &updater}) {
        SCOPED_TRACE(qPrintable(program->path));
        ASSERT_TRUE(waitUntil([&] { return !program->environment().isEmpty(); }));
        EXPECT_EQ(program->openFileLimit(), QString::number(files.rlim_cur));
    }
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    EXPECT_EQ(own.rlim_cur, files.rlim_max) << "this program keeps its own";
}

TEST(OtherPrograms, ThatCannotStartAreSaidSo)
{
    const QString folder = makeTempFolder();
    writeFile(folder + "/no-interpreter", "#!/no/such/shell\n");
    writeFile(folder + "/not-executable", "#!/bin/sh\n");
    QFile::setPermissions(folder + "/no-interpreter", QFile::ReadOwner | QFile::ExeOwner);
    for (const QString name : {"no-interpreter", "not-executable", "missing"}) {
        SCOPED_TRACE(qPrintable(name));
        errno = 0;
        EXPECT_FALSE(platform::startDetached(folder + '/' + name));
        EXPECT_NE(platform::lastErrorCode(), 0);
    }
}

} // namespace
