#include "core/local_socket.h"
#include "core/paths.h"
#include "core/watchdog_protocol.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/desktop.h"
#include "support/stick/simulated_stick.h"
#include "support/support.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray watchdogLog()
{
    return readFile(logDir() + "/Tarnix_Service.log");
}

[[nodiscard]] bool watchdogLogs(const QByteArray& text, int times = 1)
{
    return waitUntil([&] { return watchdogLog().count(text) >= times; });
}

[[nodiscard]] bool endsNormally(QProcess& process)
{
    return waitUntil([&] { return process.state() == QProcess::NotRunning; })
           && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void report(const QByteArray& message)
{
    ASSERT_TRUE(sendLocalMessage(watchdog::kControlSocket, message, kPatience));
}

/// Has tools/crash crash the process in the way that it names.
void crash(qint64 pid, const QByteArray& how)
{
    QLocalSocket socket;
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/crash-" + QString::number(pid);
    ASSERT_TRUE(waitUntil([&] {
        socket.connectToServer(path);
        return socket.waitForConnected(100);
    }));
    socket.write(how);
    ASSERT_TRUE(socket.waitForBytesWritten());
}

QProcessEnvironment crashableEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_PLUGIN_PATH", QFileInfo(programPath("Tarnix")).path() + "/plugins");
    environment.insert("QT_QPA_GENERIC_PLUGINS", "crash");
    return environment;
}

bool isRestarted(qint64 pid)
{
    return readFile(QString("/proc/%1/cmdline").arg(pid)).contains("RESTART");
}

QFileInfoList crashReports()
{
    return QDir(crashDumpDir()).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
}

/// Both programs, in a folder of the test's own whose name has blanks.
class Supervision : public testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(folder);
        for (const QString name : {"Tarnix", "tarnix_service"})
            ASSERT_TRUE(QFile::copy(programPath(name), folder + '/' + name));
        tarnix.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    void startTarnix()
    {
        const auto registrations = int(watchdogLog().count("app path:"));
        tarnix.start(appPath);
        ASSERT_TRUE(watchdogLogs("app path:" + appPath.toUtf8(), registrations + 1));
    }

    void startWatchdog()
    {
        service.start(folder + "/tarnix_service");
        ASSERT_TRUE(watchdogLogs("listening successful"));
    }

    /// Registers a program that notes each start in the file that it returns.
    QString registerStandIn()
    {
        const QString script = folder + "/stand-in";
        writeFile(script, "#!/bin/sh\necho \"$@\" >>starts\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
        report(script.toUtf8());
        EXPECT_TRUE(watchdogLogs("app path:"));
        return folder + "/starts";
    }

    const QString folder = makeTempFolder() + "/My Programs";
    const QString appPath = folder + "/Tarnix";
    QProcess tarnix;
    QProcess service;
};

} // namespace

TEST_F(Supervision, ACrashedTarnixLeavesOneReportAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    const qint64 crashed = tarnix.processId();
    ::kill(pid_t(crashed), SIGSEGV);
    ASSERT_TRUE(watchdogLogs("app path:", 2));

    const QList<qint64> running = platform::findProcesses("Tarnix");
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(readFile(QString("/proc/%1/cmdline").arg(running.first())).contains("RESTART"));
    EXPECT_EQ(PidFileInfo::fromText(readFile(folder + "/app.pid")).pid, running.first());
    EXPECT_EQ(watchdogLog().count("crash signal received"), 1);

    const QFileInfoList reports = QDir(crashDumpDir()).entryInfoList(QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().fileName().contains(
        QRegularExpression(QString(R"(^Tarnix_20\d{6}_\d{6}_%1_\d+\.dmp$)").arg(crashed))));
    const QByteArray text = readFile(reports.first().filePath());
    EXPECT_TRUE(text.contains("SIGSEGV") && text.contains("Tarnix(")) << text.toStdString();
}

TEST_F(Supervision, AStackOverflowOnAnyThreadIsReportedAndRestarted)
{
    tarnix.setProcessEnvironment(crashableEnvironment());
    ASSERT_NO_FATAL_FAILURE(startTarnix());

    qint64 running = tarnix.processId();
    int crashes = 0;
    for (const QByteArray thread : {"overflow-pool", "overflow-thread"}) {
        SCOPED_TRACE(thread.constData());
        ASSERT_NO_FATAL_FAILURE(crash(running, thread));
        ASSERT_TRUE(watchdogLogs("app path:", ++crashes + 1));

        const QFileInfoList reports = crashReports();
        ASSERT_EQ(reports.size(), crashes);
        const QStringList name = reports.last().completeBaseName().split('_');
        EXPECT_EQ(name.value(3), QString::number(running));
        EXPECT_NE(name.value(4), name.value(3)) << "the report is of a worker thread";
        EXPECT_TRUE(readFile(reports.last().filePath()).contains("SIGSEGV"));

        const QList<qint64> restarted = platform::findProcesses("Tarnix");
        ASSERT_EQ(restarted.size(), 1);
        EXPECT_TRUE(readFile(QString("/proc/%1/cmdline").arg(restarted.first())).contains("RESTART"));
        running = restarted.first();
    }
}

TEST_F(Supervision, ACopyThatCannotFinishItsReportEndsAndTarnixComesBack)
{
    tarnix.setProcessEnvironment(crashableEnvironment());
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    const qint64 crashed = tarnix.processId();
    // On a thread that blocks the alarm, while the loader holds the lock that naming the frames needs.
    ASSERT_NO_FATAL_FAILURE(crash(crashed, "null-while-loading"));

    ASSERT_TRUE(watchdogLogs("app path:", 2)) << "not started again";
    const QList<qint64> running = platform::findProcesses("Tarnix");
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(isRestarted(running.first()));
    const QFileInfoList reports = crashReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(readFile(reports.first().filePath()).startsWith("signal: 11 (SIGSEGV)\n"));
}

struct CrashKind {
    const char* name; ///< as tools/crash knows it
    const char* signal;
    bool onWorkerThread;
    const char* lineAfterTheHead;
};

class EveryCrash : public Supervision, public testing::WithParamInterface<CrashKind> {};

TEST_P(EveryCrash, IsToldToTheWatchdogAndReported)
{
    const CrashKind kind = GetParam();
    tarnix.setProcessEnvironment(crashableEnvironment());
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    const qint64 crashed = tarnix.processId();
    ASSERT_NO_FATAL_FAILURE(crash(crashed, kind.name));

    ASSERT_TRUE(watchdogLogs("app path:", 2)) << "not started again";
    EXPECT_EQ(watchdogLog().count("crash signal received"), 1);
    const QList<qint64> running = platform::findProcesses("Tarnix");
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(isRestarted(running.first()));

    const QFileInfoList reports = crashReports();
    ASSERT_EQ(reports.size(), 1);
    const QStringList name = reports.first().completeBaseName().split('_');
    EXPECT_EQ(name.value(3), QString::number(crashed));
    EXPECT_EQ(name.value(4) != name.value(3), kind.onWorkerThread);
    const QByteArray report = readFile(reports.first().filePath());
    EXPECT_TRUE(report.startsWith(QByteArray("signal: ") + kind.signal)) << report.toStdString();
    const QRegularExpression head(R"(^signal: \d+ \(SIG\w+\)\nthread: \d+\n)"
                                  + QRegularExpression::escape(kind.lineAfterTheHead));
    EXPECT_TRUE(head.match(report).hasMatch()) << report.toStdString();
    // The frames reach where it crashed, beyond those of the handler.
    EXPECT_TRUE(report.contains("libtarnix_crash.so(")) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Supervision, EveryCrash,
                         testing::Values(CrashKind{"jump", "11 (SIGSEGV)", false, "jumped to: 0x10,"},
                                         CrashKind{"jump-to-data", "11 (SIGSEGV)", false, "jumped to: 0x"},
                                         CrashKind{"abort", "6 (SIGABRT)", false, "backtrace:"},
                                         CrashKind{"null-thread", "11 (SIGSEGV)", true, "backtrace:"}),
                         [](const auto& kind) {
                             return QByteArray(kind.param.name).replace('-', '_').toStdString();
                         });

/// Another login of the same user beside the others, with a runtime folder of its own, where its programs'
/// sockets lie. Home, display and programs are shared.
class Session {
public:
    Session()
    {
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_runtime);
        return environment;
    }

    QList<qint64> processes(const QString& name) const
    {
        QList<qint64> found = platform::findProcesses(name);
        found.removeIf([this](qint64 pid) {
            const QByteArrayList environment = readFile(QString("/proc/%1/environ").arg(pid)).split('\0');
            return !environment.contains("XDG_RUNTIME_DIR=" + m_runtime.toUtf8());
        });
        return found;
    }

private:
    const QString m_runtime = makeTempFolder() + "/run";
};

TEST_F(Supervision, EachSessionHasAWatchdogOfItsOwnThatRestartsOnlyItsOwnTarnix)
{
    const Session sessions[2];
    QProcess tarnixes[2];
    for (int started = 0; started < 2; ++started) {
        tarnixes[started].setProcessChannelMode(QProcess::ForwardedChannels);
        tarnixes[started].setProcessEnvironment(sessions[started].environment());
        tarnixes[started].start(appPath);
        ASSERT_TRUE(watchdogLogs("app path:" + appPath.toUtf8(), started + 1)) << "session " << started;
    }
    for (const Session& session : sessions)
        EXPECT_EQ(session.processes("tarnix_service").size(), 1);

    // The one started last first: once it is back, the pid file beside the program names the other session's.
    int registrations = 2;
    for (const int crashing : {1, 0}) {
        SCOPED_TRACE(crashing);
        const Session& session = sessions[crashing];
        const QList<qint64> bystanders = sessions[1 - crashing].processes("Tarnix");
        const qint64 crashed = session.processes("Tarnix").value(0);
        ASSERT_GT(crashed, 0);
        ::kill(pid_t(crashed), SIGSEGV);

        EXPECT_TRUE(waitUntil([&] {
            const QList<qint64> running = session.processes("Tarnix");
            return running.size() == 1 && running.first() != crashed && isRestarted(running.first());
        }));
        EXPECT_TRUE(watchdogLogs("app path:" + appPath.toUtf8(), ++registrations));
        EXPECT_EQ(sessions[1 - crashing].processes("Tarnix"), bystanders);
    }
}

TEST_F(Supervision, AWatchdogThatListensAfterTheDevicesStoppedWaitingIsStillTold)
{
    // Each watchdog that Tarnix starts listens only once the test lets it.
    QDir().mkpath(folder + "/late");
    ASSERT_TRUE(QFile::rename(folder + "/tarnix_service", folder + "/late/tarnix_service"));
    ASSERT_EQ(::mkfifo(qPrintable(folder + "/listen"), S_IRUSR | S_IWUSR), 0);
    writeFile(folder + "/tarnix_service", "#!/bin/sh\nread go <\"$(dirname \"$0\")/listen\"\n"
                                          "exec \"$(dirname \"$0\")/late/tarnix_service\"\n");
    QFile::setPermissions(folder + "/tarnix_service", QFile::ReadOwner | QFile::ExeOwner);

    tarnix.start(appPath);
    ASSERT_TRUE(
        waitUntil([] { return readFile(logDir() + "/log.log").contains("the watchdog does not answer"); }));
    writeFile(folder + "/listen", "go\n");
    ASSERT_TRUE(watchdogLogs("app path:" + appPath.toUtf8()));

    ::kill(pid_t(tarnix.processId()), SIGSEGV);
    EXPECT_TRUE(waitUntil([] {
        const QList<qint64> running = platform::findProcesses("Tarnix");
        return running.size() == 1 && isRestarted(running.first());
    }));
}

TEST_F(Supervision, ACrashWhileTheFirstStickIsOpenedComesBackThoughTheWatchdogIsSlowToListen)
{
    // As after a normal exit, no watchdog runs; the one that Tarnix starts listens only after three seconds.
    QDir().mkpath(folder + "/slow");
    ASSERT_TRUE(QFile::rename(folder + "/tarnix_service", folder + "/slow/tarnix_service"));
    writeFile(folder + "/tarnix_service",
              "#!/bin/sh\nsleep 3\nexec \"$(dirname \"$0\")/slow/tarnix_service\"\n");
    QFile::setPermissions(folder + "/tarnix_service", QFile::ReadOwner | QFile::ExeOwner);

    const SimulatedStick stick;
    tarnix.setProcessEnvironment(SimulatedStick::hostEnvironment());
    tarnix.start(appPath);
    ASSERT_TRUE(waitUntil([] { return readFile(logDir() + "/log.log").contains("New TarnixDev"); }));
    ::kill(pid_t(tarnix.processId()), SIGSEGV);

    ASSERT_TRUE(watchdogLogs("start restarting the startup process."));
    EXPECT_TRUE(waitUntil([] {
        const QList<qint64> running = platform::findProcesses("Tarnix");
        return running.size() == 1
               && readFile(QString("/proc/%1/cmdline").arg(running.first())).contains("RESTART");
    }));
}

TEST_F(Supervision, ATerminationSignalEndsBothPrograms)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        ASSERT_NO_FATAL_FAILURE(startTarnix());
        ::kill(pid_t(tarnix.processId()), signal);
        EXPECT_TRUE(endsNormally(tarnix));
        EXPECT_TRUE(waitUntil([] { return !isProcessRunning("tarnix_service"); }));
    }
    EXPECT_EQ(watchdogLog().count("Tarnix normal exit"), 2);
}

TEST_F(Supervision, ASecondInstanceBringsTheFirstBackAndExits)
{
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    const auto visibleWindow = [&] {
        return xdotool({"search", "--onlyvisible", "--pid", QString::number(tarnix.processId())});
    };
    ASSERT_TRUE(waitUntil([&] { return !visibleWindow().isEmpty(); }));
    xdotool({"windowminimize", visibleWindow()});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow().isEmpty(); }));

    // Even from a terminal without a display, where it could not have started itself.
    EXPECT_TRUE(run("env", {"-u", "DISPLAY", "QT_QPA_PLATFORM=xcb", appPath}).succeeded());
    EXPECT_TRUE(waitUntil([&] { return !visibleWindow().isEmpty(); }));
    EXPECT_EQ(platform::findProcesses("Tarnix").size(), 1);
}

TEST_F(Supervision, SocketsLeftByAKillAreTakenOver)
{
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    for (const QString name : {"Tarnix", "tarnix_service"}) {
        platform::killProcess(platform::findProcesses(name).value(0));
        ASSERT_TRUE(waitUntil([&] { return !isProcessRunning(name); }));
    }
    tarnix.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(localSocketPath("Tarnix_applicotion_server")));

    ASSERT_NO_FATAL_FAILURE(startTarnix());
    EXPECT_TRUE(run(appPath).succeeded());
    EXPECT_TRUE(run(folder + "/tarnix_service").succeeded());
    EXPECT_TRUE(watchdogLogs("an instance has already been awakened!"));
}

TEST_F(Supervision, TheFifthCrashOfABurstIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    const QString starts = registerStandIn();
    report(watchdog::kHeartbeat);
    for (int crash = 0; crash < 5; ++crash)
        report(watchdog::kCrash);

    ASSERT_TRUE(watchdogLogs("Too many crashes, stop restarting!"));
    EXPECT_EQ(watchdogLog().count("open pid file failed!"), 4);
    EXPECT_TRUE(waitUntil([&] { return readFile(starts).startsWith("RESTART\n"); }));
}

TEST_F(Supervision, OnlyTheProcessThatThePidFileDescribesIsKilled)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    registerStandIn();
    QProcess bystander;
    bystander.start("sleep", {"600"});
    ASSERT_TRUE(bystander.waitForStarted());
    const qint64 pid = bystander.processId();
    const qint64 start = platform::processInfo(pid).value().startMs;

    int refusals = 0;
    for (const PidFileInfo& wrong :
         {PidFileInfo{pid, "Tarnix", start}, PidFileInfo{pid, "sleep", start + 2100}}) {
        writeFile(folder + "/app.pid", wrong.toText());
        report(watchdog::kCrash);
        ASSERT_TRUE(watchdogLogs("verification failed, process termination refused.", ++refusals));
    }
    EXPECT_TRUE(platform::processInfo(pid));

    writeFile(folder + "/app.pid", PidFileInfo{pid, "SLEEP", start - 1900}.toText());
    report(watchdog::kCrash);
    EXPECT_TRUE(waitUntil([&] { return bystander.state() == QProcess::NotRunning; }));
}

TEST_F(Supervision, AnOlderConnectionIsHeardAfterANewerOneHasGone)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    QLocalSocket older;
    ASSERT_TRUE(connectLocally(older, watchdog::kControlSocket, kPatience));
    report(watchdog::kCrash);
    ASSERT_TRUE(watchdogLogs("the program does not exist. app path:\r\n"));

    older.write(watchdog::kExitNormal);
    EXPECT_TRUE(endsNormally(service));
    EXPECT_TRUE(waitUntil([&] { return older.peek(64) == watchdog::kExitAcknowledged; }));
}

TEST_F(Supervision, AnotherUserCannotNameTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    const QString socketPath = localSocketPath(watchdog::kControlSocket);
    EXPECT_EQ(run("stat", {"-c%a", platform::runtimeFolder()}).output, "700\n");
    if (!platform::isAdministrator())
        GTEST_SKIP() << "only root can act as another user";

    // Even with every door on the way left open, the peer's identity is checked.
    for (QString path = socketPath; path != "/tmp"; path = QFileInfo(path).path())
        ::chmod(qPrintable(path), 0777);
    QLocalSocket intruder;
    ASSERT_EQ(::seteuid(65534), 0);
    intruder.connectToServer(socketPath);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_TRUE(intruder.waitForConnected());
    intruder.write("/tmp/evil");

    EXPECT_TRUE(waitUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_FALSE(watchdogLog().contains("evil"));
}

TEST_F(Supervision, TheWatchdogRunsWithoutItsLogFile)
{
    QDir().mkpath(logDir() + "/Tarnix_Service.log");
    service.start(folder + "/tarnix_service");
    ASSERT_TRUE(
        waitUntil([] { return sendLocalMessage(watchdog::kControlSocket, watchdog::kExitNormal, 100ms); }));
    EXPECT_TRUE(endsNormally(service));
    EXPECT_TRUE(service.readAllStandardOutput().contains("] [info] ["));
}
