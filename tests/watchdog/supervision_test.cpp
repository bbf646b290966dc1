/*
 * Runs real copies of Tarnix and its watchdog, ends or disturbs them in many ways, and judges the
 * outcome from outside: by the two log files, the process list, /proc and the folder of crash
 * reports. The fixture puts both programs in a temporary folder, and a test starts Tarnix, waits
 * for the watchdog to log its path, breaks something and waits for the log line or process that
 * must follow. Because the programs run on their own, a test waits for an event first and only
 * then checks counts or the absence of something. Two parameterised suites run one test body over
 * a table of crashes and a table of endings.
 */
#include "core/crash_reports.h"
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
#include <QScopeGuard>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray watchdogLog()
{
    return readFile(logDir() + "/Tarnix_Service.log");
}

// Counts over the whole log, so the events that came before must be included: after one start and
// one crash, the registration of the restarted Tarnix is the second "app path:", not the first.
[[nodiscard]] bool watchdogLogs(const QByteArray& text, int times = 1)
{
    return waitUntil([&] { return watchdogLog().count(text) >= times; });
}

// Use it only on a process that was started: one that never ran is also NotRunning, with the
// default exit status and code 0. A death by signal gives CrashExit and fails here.
[[nodiscard]] bool endsNormally(QProcess& process)
{
    return waitUntil([&] { return process.state() == QProcess::NotRunning; })
           && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A failed assertion leaves only this helper. A caller that must not go on without the message has
// to wrap the call in ASSERT_NO_FATAL_FAILURE.
void report(const QByteArray& message)
{
    ASSERT_TRUE(sendLocalMessage(watchdog::kControlSocket, watchdog::framed(message), kPatience));
}

/// Has tools/crash crash the process in the way that it names.
void crash(qint64 pid, const QByteArray& how)
{
    QLocalSocket socket;
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/crash-" + QString::number(pid);
    // The process may not listen on its socket yet, so connecting is tried again, up to 100 ms
    // each time.
    ASSERT_TRUE(waitUntil([&] {
        socket.connectToServer(path);
        return socket.waitForConnected(100);
    }));
    // The wait for an answer at the end is left unchecked on purpose: a process that crashes at
    // once sends none, and the wait then ends with the connection or after a second.
    socket.write(how);
    ASSERT_TRUE(socket.waitForBytesWritten());
    // A crash that comes later, such as at quit, is armed once the plug-in says so.
    socket.waitForReadyRead(1000);
}

// The plug-ins are taken from beside the built program, since the fixture copies only the two
// programs into the test's folder. Set this before the start, as a running process keeps the
// environment it was given.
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

/// One Tarnix runs, which the watchdog started again.
[[nodiscard]] bool isRestarted()
{
    // Count and command line are polled together: just after a crash the list may hold the old
    // process, none, or both old and new.
    return waitUntil([] {
        const QList<qint64> running = platform::findProcesses("Tarnix");
        return running.size() == 1 && isRestarted(running.first());
    });
}

QByteArray tarnixLog()
{
    return readFile(logDir() + "/log.log");
}

// Oldest first, as Reversed turns round the newest-first order of QDir::Time. Tests that crash
// Tarnix repeatedly rely on last() being the newest report.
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
        // Forwarded output appears among the test's own and cannot be read through the QProcess. A
        // test that wants to read it must choose another mode before the start.
        tarnix.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    void startTarnix()
    {
        // Counted before the start, so that an earlier registration is not taken for this one: if
        // the log already holds one from a previous start, the wait below is for two.
        const auto registrations = int(watchdogLog().count("app path:"));
        tarnix.start(appPath);
        ASSERT_TRUE(watchdogLogs("app path:" + appPath.toUtf8(), registrations + 1));
    }

    // For tests that speak to the watchdog themselves, without a Tarnix. Once this returns the log
    // has said that it listens, so a connection can be made.
    void startWatchdog()
    {
        service.start(folder + "/tarnix_service");
        ASSERT_TRUE(watchdogLogs("listening successful"));
    }

    /// The real watchdog goes to the subfolder, where its program still lies beside it, and Tarnix starts
    /// what the test puts in its place.
    void moveWatchdogTo(const QString& subfolder)
    {
        QDir().mkpath(folder + '/' + subfolder);
        ASSERT_TRUE(QFile::rename(folder + "/tarnix_service", folder + '/' + subfolder + "/tarnix_service"));
        // The target is relative to the folder of the link, so "slow/Tarnix" leads back to the one
        // copy in the test's folder.
        ASSERT_TRUE(QFile::link("../Tarnix", folder + '/' + subfolder + "/Tarnix"));
    }

    /// Each watchdog that Tarnix starts waits so long before it runs that Tarnix can end first; the file
    /// "started" says that it was started.
    void makeWatchdogSlow()
    {
        ASSERT_NO_FATAL_FAILURE(moveWatchdogTo("slow"));
        // The inner quotes keep a folder name with blanks in one piece. The file "started" is made
        // before the sleep, so it appears about three seconds before the real watchdog runs. With
        // exec the watchdog replaces the shell, and "$@" hands on the arguments that Tarnix gave.
        writeFile(folder + "/tarnix_service", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\nsleep 3\n"
                                              "exec \"$(dirname \"$0\")/slow/tarnix_service\" \"$@\"\n");
        QFile::setPermissions(folder + "/tarnix_service", QFile::ReadOwner | QFile::ExeOwner);
    }

    // Members are initialised in the order of their declaration, and appPath is built from folder,
    // so folder has to stay ahead of it.
    const QString folder = makeTempFolder() + "/My Programs";
    const QString appPath = folder + "/Tarnix";
    // Stands only for the Tarnix that the test starts. One that the watchdog starts is not a child
    // of the test, so it is looked up by name instead.
    QProcess tarnix;
    QProcess service;
};

} // namespace

TEST_F(Supervision, ACrashedTarnixLeavesOneReportAndComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    // Read before the kill, because processId() gives 0 once the process has ended.
    const qint64 crashed = tarnix.processId();
    ::kill(pid_t(crashed), SIGSEGV);
    // The first registration came from startTarnix, so the second can only be that of the
    // restarted process.
    ASSERT_TRUE(watchdogLogs("app path:", 2));

    const QList<qint64> running = platform::findProcesses("Tarnix");
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(readFile(QString("/proc/%1/cmdline").arg(running.first())).contains("RESTART"));
    EXPECT_EQ(watchdogLog().count("crash signal received"), 1);

    const QFileInfoList reports = QDir(crashDumpDir()).entryInfoList(QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    // The name ends with the process id and a number for the thread that crashed; only the process
    // id is known here, so the thread may be any number.
    EXPECT_TRUE(reports.first().fileName().contains(
        QRegularExpression(QString(R"(^Tarnix_20\d{6}_\d{6}_%1_\d+\.dmp$)").arg(crashed))));
    const QByteArray text = readFile(reports.first().filePath());
    EXPECT_TRUE(text.contains("SIGSEGV") && text.contains("Tarnix(")) << text.toStdString();
}

TEST_F(Supervision, AStackOverflowOnAnyThreadIsReportedAndRestarted)
{
    tarnix.setProcessEnvironment(crashableEnvironment());
    ASSERT_NO_FATAL_FAILURE(startTarnix());

    // Each round crashes the process that the round before brought back. This works only if the
    // restarted Tarnix loads the crash plug-in as well, so the environment has to survive the
    // restart.
    qint64 running = tarnix.processId();
    int crashes = 0;
    for (const QByteArray thread : {"overflow-pool", "overflow-thread"}) {
        SCOPED_TRACE(thread.constData());
        ASSERT_NO_FATAL_FAILURE(crash(running, thread));
        // The first round waits for two registrations and expects one report, the second waits for
        // three and expects two.
        ASSERT_TRUE(watchdogLogs("app path:", ++crashes + 1));

        const QFileInfoList reports = crashReports();
        ASSERT_EQ(reports.size(), crashes);
        // Splitting "Tarnix_date_time_process_thread" puts the process id at index 3 and the
        // thread at index 4. On Linux the main thread's id equals the process id, so two different
        // numbers mean a worker thread. A name with too few parts yields empty strings through
        // value() instead of an invalid access.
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

    // A report that hangs must not hold up the restart, so the second registration has to come
    // within the same wait as after any other crash.
    ASSERT_TRUE(watchdogLogs("app path:", 2)) << "not started again";
    const QList<qint64> running = platform::findProcesses("Tarnix");
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(isRestarted(running.first()));
    const QFileInfoList reports = crashReports();
    ASSERT_EQ(reports.size(), 1);
    // What the signal's context says comes first, as naming the frames is what hangs.
    const QByteArray report = readFile(reports.first().filePath());
    EXPECT_TRUE(report.startsWith("signal: 11 (SIGSEGV)\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("\nstack pointer: 0x")) << report.toStdString();
}

// One row of the crash table: what to ask of the plug-in and what the report must then say.
struct CrashKind {
    const char* name; ///< as tools/crash knows it
    // Number and name as they stand in the report after "signal: ", such as "11 (SIGSEGV)".
    const char* signal;
    bool onWorkerThread;
    // Compared literally and only as the beginning of the line. "jumped to: 0x10," therefore fixes
    // the whole address, while "jumped to: 0x" accepts any.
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
    // Compares two truths: for a crash on the main thread both numbers are equal and the row says
    // false, for "null-thread" they differ and it says true.
    EXPECT_EQ(name.value(4) != name.value(3), kind.onWorkerThread);
    const QByteArray report = readFile(reports.first().filePath());
    EXPECT_TRUE(report.startsWith(QByteArray("signal: ") + kind.signal)) << report.toStdString();
    // The head has six lines in a fixed order, and only the return address may be unknown. The
    // row's text is escaped because its characters are not meant as a pattern, and nothing anchors
    // the end, so the report may go on freely.
    const QRegularExpression head(R"(^signal: \d+ \(SIG\w+\)\nthread: \d+\nfault address: 0x[0-9a-f]+\n)"
                                  R"(instruction pointer: 0x[0-9a-f]+\nstack pointer: 0x[0-9a-f]+\n)"
                                  R"(return address: (0x[0-9a-f]+|unknown)\n)"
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
                             // Test names may hold only letters, digits and underscores, so
                             // "jump-to-data" becomes "jump_to_data".
                             return QByteArray(kind.param.name).replace('-', '_').toStdString();
                         });

/// Another login of the same user beside the others, with a runtime folder of its own, where its programs'
/// sockets lie. Home, display and programs are shared, and the data folder unless it has one of its own.
class Session {
public:
    explicit Session(bool ownDataFolder = false)
        : m_data(ownDataFolder ? makeTempFolder() : QString())
    {
        QDir().mkpath(m_runtime);
        // mkpath leaves the mode to the umask, while a runtime folder has to be open to its owner
        // alone.
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_runtime);
        // Without a data folder of its own the session keeps the APPDATA of the test, and so
        // shares data and logs with other such sessions.
        if (!m_data.isEmpty())
            environment.insert("APPDATA", m_data);
        return environment;
    }

    QByteArray watchdogLog() const
    {
        // The leading :: is needed: inside the class the plain name means this method, which would
        // then call itself without end.
        return m_data.isEmpty() ? ::watchdogLog() : readFile(m_data + "/Tarnix/Tarnix/Tarnix_Service.log");
    }

    QList<qint64> processes(const QString& name) const
    {
        QList<qint64> found = platform::findProcesses(name);
        found.removeIf([this](qint64 pid) {
            // The entries of environ are separated by null bytes. Comparing whole entries keeps a
            // folder from matching another whose path merely begins the same way. A watchdog
            // belongs to the session too, as it inherits the variable from the Tarnix that started
            // it.
            const QByteArrayList environment = readFile(QString("/proc/%1/environ").arg(pid)).split('\0');
            return !environment.contains("XDG_RUNTIME_DIR=" + m_runtime.toUtf8());
        });
        return found;
    }

private:
    const QString m_runtime = makeTempFolder() + "/run";
    const QString m_data;
};

TEST_F(Supervision, EachSessionHasAWatchdogOfItsOwnThatRestartsOnlyItsOwnTarnix)
{
    const Session sessions[2] = {Session(true), Session(true)};
    const auto registered = [this](const Session& session, int times) {
        return waitUntil(
            [&] { return session.watchdogLog().count("app path:" + appPath.toUtf8()) >= times; });
    };
    QProcess tarnixes[2];
    for (int started = 0; started < 2; ++started) {
        tarnixes[started].setProcessChannelMode(QProcess::ForwardedChannels);
        tarnixes[started].setProcessEnvironment(sessions[started].environment());
        tarnixes[started].start(appPath);
        ASSERT_TRUE(registered(sessions[started], 1)) << "session " << started;
    }
    for (const Session& session : sessions)
        EXPECT_EQ(session.processes("tarnix_service").size(), 1);

    // In the second round the bystander is the process restarted in the first, so the bystanders
    // are listed anew in each round, before the kill.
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
        EXPECT_TRUE(registered(session, 2));
        // The same process ids as before mean that the other session's Tarnix was neither ended
        // nor started again.
        EXPECT_EQ(sessions[1 - crashing].processes("Tarnix"), bystanders);
    }
}

TEST_F(Supervision, AWatchdogThatListensAfterTheDevicesStoppedWaitingIsStillTold)
{
    // Each watchdog that Tarnix starts listens only once the test lets it.
    ASSERT_NO_FATAL_FAILURE(moveWatchdogTo("late"));
    // Opening a FIFO for reading blocks until someone opens it for writing, which holds the script
    // at its "read" for as long as the test wants.
    ASSERT_EQ(::mkfifo(qPrintable(folder + "/listen"), S_IRUSR | S_IWUSR), 0);
    writeFile(folder + "/tarnix_service", "#!/bin/sh\nread go <\"$(dirname \"$0\")/listen\"\n"
                                          "exec \"$(dirname \"$0\")/late/tarnix_service\" \"$@\"\n");
    QFile::setPermissions(folder + "/tarnix_service", QFile::ReadOwner | QFile::ExeOwner);

    tarnix.start(appPath);
    ASSERT_TRUE(
        waitUntil([] { return readFile(logDir() + "/log.log").contains("the watchdog does not answer"); }));
    // Opening the FIFO for writing releases the script, which reads the line and then becomes the
    // real watchdog.
    writeFile(folder + "/listen", "go\n");
    ASSERT_TRUE(watchdogLogs("app path:" + appPath.toUtf8())) << watchdogLog().toStdString();

    ::kill(pid_t(tarnix.processId()), SIGSEGV);
    EXPECT_TRUE(waitUntil([] {
        const QList<qint64> running = platform::findProcesses("Tarnix");
        return running.size() == 1 && isRestarted(running.first());
    }));
}

TEST_F(Supervision, ACrashWhileTheFirstStickIsOpenedComesBackThoughTheWatchdogIsSlowToListen)
{
    // As after a normal exit, no watchdog runs; the one that Tarnix starts listens only after three seconds.
    ASSERT_NO_FATAL_FAILURE(makeWatchdogSlow());

    const SimulatedStick stick;
    tarnix.setProcessEnvironment(SimulatedStick::hostEnvironment());
    tarnix.start(appPath);
    // The log line shows that the stick is being opened. The crash must fall in the three seconds
    // in which the watchdog still sleeps, so the test waits here for the stick and not for a
    // registration.
    ASSERT_TRUE(waitUntil([] { return readFile(logDir() + "/log.log").contains("New TarnixDev"); }));
    ::kill(pid_t(tarnix.processId()), SIGSEGV);

    ASSERT_TRUE(watchdogLogs("start restarting the startup process.")) << watchdogLog().toStdString();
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
        // The old watchdog has to be gone before the next round, or the next Tarnix would meet it
        // on its way out.
        EXPECT_TRUE(waitUntil([] { return !isProcessRunning("tarnix_service"); }));
    }
    EXPECT_EQ(watchdogLog().count("Tarnix normal exit"), 2);
}

TEST_F(Supervision, ASecondInstanceBringsTheFirstBackAndExits)
{
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    // Minimised windows are not among the visible ones, so an empty answer means that the window
    // is minimised and a later one that it came back.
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
    // Both at once, before either can start the other again.
    for (const QString name : {"Tarnix", "tarnix_service"})
        platform::killProcess(platform::findProcesses(name).value(0));
    for (const QString name : {"Tarnix", "tarnix_service"})
        ASSERT_TRUE(waitUntil([&] { return !isProcessRunning(name); }));
    // Lets the QProcess notice that its child has ended; while it still counts as running, it
    // refuses to be started again.
    tarnix.waitForFinished();
    // The precondition of the test: a killed process cannot remove its socket file, and without
    // that leftover there would be nothing to take over.
    ASSERT_TRUE(QFileInfo::exists(localSocketPath("Tarnix_applicotion_server")));

    ASSERT_NO_FATAL_FAILURE(startTarnix());
    // Another instance of either program ends well only if the new first one can be reached, which
    // shows that the old socket files no longer stand in the way.
    EXPECT_TRUE(run(appPath).succeeded());
    EXPECT_TRUE(run(folder + "/tarnix_service").succeeded());
    EXPECT_TRUE(watchdogLogs("an instance has already been awakened!"));
}

TEST_F(Supervision, MessagesAreReadWholeHoweverTheyArriveAndAnotherProgramIsNeitherWatchedNorStartedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    // From this test, which is not the program beside the watchdog: a path in two pieces, the second joined
    // to a crash.
    QLocalSocket socket;
    ASSERT_TRUE(connectLocally(socket, watchdog::kControlSocket, kPatience));
    const QByteArray path = watchdog::framed(appPath.toUtf8());
    // Five bytes are less than one message, so the watchdog has to keep them until the rest
    // arrives; what follows then holds the end of one message and the whole of the next.
    ASSERT_TRUE(writeLocally(socket, path.first(5), kPatience));
    ASSERT_TRUE(writeLocally(socket, path.sliced(5) + watchdog::framed(watchdog::kCrash), kPatience));

    ASSERT_TRUE(watchdogLogs("it is not watched", 2)) << watchdogLog().toStdString();
    // The line end right after the path shows that nothing of the crash message was read into it.
    EXPECT_TRUE(watchdogLog().contains("app path:" + appPath.toUtf8() + "\r\n"));
    EXPECT_TRUE(watchdogLog().contains("crash signal received"));
    EXPECT_FALSE(watchdogLog().contains("start restarting"));
    EXPECT_EQ(service.state(), QProcess::Running);
}

TEST_F(Supervision, AnOlderConnectionIsHeardAfterANewerOneHasGone)
{
    ASSERT_NO_FATAL_FAILURE(startWatchdog());
    QLocalSocket older;
    ASSERT_TRUE(connectLocally(older, watchdog::kControlSocket, kPatience));
    report(watchdog::kCrash);
    ASSERT_TRUE(watchdogLogs("crash signal received"));

    older.write(watchdog::framed(watchdog::kExitNormal));
    EXPECT_TRUE(endsNormally(service));
    // peek leaves the bytes in the buffer, so each round of the wait compares the whole answer
    // from its start, even if it comes in pieces.
    EXPECT_TRUE(waitUntil([&] { return older.peek(64) == watchdog::framed(watchdog::kExitAcknowledged); }));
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
    // The identity that the other end sees is that of the moment of connecting, so the change is
    // needed only around that call. Root's identity is restored at once because the rest of the
    // test needs it.
    ASSERT_EQ(::seteuid(65534), 0);
    intruder.connectToServer(socketPath);
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_TRUE(intruder.waitForConnected());
    intruder.write(watchdog::framed("/tmp/evil"));

    // Waiting for the watchdog to close the connection comes first; before that, a log without the
    // path would prove nothing.
    EXPECT_TRUE(waitUntil([&] { return intruder.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_FALSE(watchdogLog().contains("evil"));
}

TEST_F(Supervision, TheWatchdogRunsWithoutItsLogFile)
{
    // A folder in the place of the log file makes it impossible to open the file for writing.
    QDir().mkpath(logDir() + "/Tarnix_Service.log");
    service.start(folder + "/tarnix_service");
    // With no log to tell when the watchdog listens, the message itself is tried until it gets
    // through, which also asks the watchdog to end.
    ASSERT_TRUE(waitUntil([] {
        return sendLocalMessage(watchdog::kControlSocket, watchdog::framed(watchdog::kExitNormal), 100ms);
    }));
    EXPECT_TRUE(endsNormally(service));
    EXPECT_TRUE(service.readAllStandardOutput().contains("] [info] ["));
}

/// How Tarnix ends, and what the watchdog makes of it.
struct End {
    // Also decides how Tarnix is started: the test compares this text for two of the rows, so a
    // row renamed in the table must be renamed there too.
    const char* name;
    // Gets the process that the test started. It may return before that process has ended, as the
    // test then waits for the watchdog's words.
    std::function<void(qint64 pid)> bring;
    bool restarted;
    int reports;
    const char* watchdogSays;
};

class EveryEnd : public Supervision, public testing::WithParamInterface<End> {};

TEST_P(EveryEnd, IsToldApartAndRestartedUnlessItWasAskedFor)
{
    const End& end = GetParam();
    tarnix.setProcessEnvironment(crashableEnvironment());
    // The string_view makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    if (end.name == std::string_view("crash_before_registration")) {
        ASSERT_NO_FATAL_FAILURE(makeWatchdogSlow());
        tarnix.start(appPath);
        // From here the watchdog's script runs but still sleeps, so a crash now comes before any
        // registration.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + "/started"); }));
    } else if (end.name == std::string_view("crash_before_the_window")) {
        QProcessEnvironment environment = crashableEnvironment();
        environment.insert("TARNIX_CRASH_AT_START", folder + "/crashed at start");
        tarnix.setProcessEnvironment(environment);
        // startTarnix would wait for a registration, which a Tarnix that crashes this early may
        // not reach.
        tarnix.start(appPath);
    } else {
        ASSERT_NO_FATAL_FAILURE(startTarnix());
    }
    const qint64 pid = tarnix.processId();
    ASSERT_NO_FATAL_FAILURE(end.bring(pid));

    ASSERT_TRUE(watchdogLogs(end.watchdogSays)) << watchdogLog().toStdString();
    if (end.restarted) {
        EXPECT_TRUE(isRestarted());
    } else {
        // The watchdog's end is awaited first, since while it lives it could still start Tarnix
        // again.
        EXPECT_TRUE(waitUntil([] { return !isProcessRunning("tarnix_service"); }));
        EXPECT_TRUE(platform::findProcesses("Tarnix").isEmpty());
    }
    EXPECT_EQ(crashReports().size(), end.reports);
}

void killAsTheOomKillerDoes(qint64 pid)
{
    // Has to be written while the process lives, since its folder in /proc goes with it.
    writeFile(QString("/proc/%1/oom_score_adj").arg(pid), "1000\n");
    ::kill(pid_t(pid), SIGKILL);
}

void crashWhileQuitting(qint64 pid)
{
    // The crash is armed before the signal; the other way round, Tarnix might have quit before the
    // plug-in heard of it.
    ASSERT_NO_FATAL_FAILURE(crash(pid, "abort-at-quit"));
    ::kill(pid_t(pid), SIGTERM);
}

void killTheWatchdogThenCrash(qint64 pid)
{
    const qint64 first = platform::findProcesses("tarnix_service").value(0);
    platform::killProcess(first);
    // Tarnix starts another, which it tells its path.
    ASSERT_TRUE(watchdogLogs("app path:", 2)) << watchdogLog().toStdString();
    const QList<qint64> watchdogs = platform::findProcesses("tarnix_service");
    ASSERT_EQ(watchdogs.size(), 1);
    EXPECT_NE(watchdogs.first(), first);
    ::kill(pid_t(pid), SIGSEGV);
}

/// The restarted one, before it has even shown its window.
void crashThenKillTheRestartedOne(qint64 pid)
{
    ::kill(pid_t(pid), SIGSEGV);
    ASSERT_TRUE(isRestarted());
    const qint64 restarted = platform::findProcesses("Tarnix").value(0);
    // Killed sooner, it would be one that ended as soon as it started.
    ASSERT_TRUE(watchdogLogs("watching Tarnix, process " + QByteArray::number(restarted)));
    ::kill(pid_t(restarted), SIGKILL);
    // The killed process was itself a restarted one, so if it were still listed, the caller's
    // isRestarted() could take it for its successor.
    ASSERT_TRUE(waitUntil([&] { return !platform::findProcesses("Tarnix").contains(restarted); }));
}

// SIGKILL cannot be caught, so a kill leaves no report; the single report of the last row is from
// the crash before the kill. Only "crash_at_quit" is not restarted, because the quit was asked
// for, yet its crash is still reported.
INSTANTIATE_TEST_SUITE_P(
    Supervision, EveryEnd,
    testing::Values(End{"crash", [](qint64 pid) { ::kill(pid_t(pid), SIGSEGV); }, true, 1, "after a crash"},
                    End{"kill", [](qint64 pid) { ::kill(pid_t(pid), SIGKILL); }, true, 0, "without a word"},
                    End{"oom_kill", killAsTheOomKillerDoes, true, 0, "without a word"},
                    End{"crash_at_quit", crashWhileQuitting, false, 1, "crashed while it quit"},
                    End{"crash_before_registration", [](qint64 pid) { ::kill(pid_t(pid), SIGSEGV); }, true, 1,
                        "crashed before it could be watched"},
                    // It crashes on its own, before any watchdog may know of it.
                    End{"crash_before_the_window", [](qint64) {}, true, 1, "crash"},
                    End{"watchdog_killed_then_crash", killTheWatchdogThenCrash, true, 1, "after a crash"},
                    End{"restarted_one_killed_at_once", crashThenKillTheRestartedOne, true, 1,
                        "without a word"}),
    [](const auto& end) { return std::string(end.param.name); });

TEST_F(Supervision, ACrashLoopBacksOffThenStopsAndTheNextStartSaysSo)
{
    // Each run crashes 2.5 s after its start; the watchdog's times run ten times faster.
    QProcessEnvironment environment = crashableEnvironment();
    environment.insert("TARNIX_CRASH_AFTER_MS", "2500");
    environment.insert("TARNIX_SERVICE_TIME_SCALE", "0.1");
    tarnix.setProcessEnvironment(environment);
    ASSERT_NO_FATAL_FAILURE(startTarnix());

    // Needs more than the usual wait: six runs of 2.5 s make 15 s, and the delays between them add
    // 3.1 s.
    ASSERT_TRUE(waitUntil([] { return watchdogLog().contains("Too many crashes, stop restarting!"); }, 120s))
        << watchdogLog().toStdString();
    const QByteArray log = watchdogLog();
    // Five restarts after the first start make six runs, and as each of them crashes, six reports
    // are expected below.
    EXPECT_EQ(log.count("create process successful!"), 5);
    qsizetype at = 0;
    for (const QByteArray delay : {"in 100 ms", "in 200 ms", "in 400 ms", "in 800 ms", "in 1600 ms"}) {
        // Each search begins where the last delay was found, so the delays must stand in the log
        // in this order, each twice the one before.
        at = log.indexOf(delay, at);
        EXPECT_GE(at, 0) << delay.constData() << " does not follow the delay before it";
    }
    EXPECT_TRUE(waitUntil([] { return !isProcessRunning("tarnix_service"); }));
    EXPECT_TRUE(platform::findProcesses("Tarnix").isEmpty());
    EXPECT_EQ(crashReports().size(), 6);

    QProcess byTheUser;
    // Started without the variables that make it crash, as a user would, so this one keeps running
    // until it is told to end.
    byTheUser.start(appPath);
    EXPECT_TRUE(
        waitUntil([] { return tarnixLog().contains("Tarnix stopped restarting after repeated crashes"); }));
    // The note has served its purpose once the message is out, so a later start does not repeat
    // it.
    EXPECT_FALSE(QFileInfo::exists(watchdog::restartsStoppedNotePath()));
    byTheUser.terminate();
    EXPECT_TRUE(endsNormally(byTheUser));
}

TEST_F(Supervision, OldCrashReportsGoBeyondTheirBound)
{
    QDir().mkpath(crashDumpDir());
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    for (int report = 0; report < 30; ++report) {
        const QString path
            = crashDumpDir() + QString("/Tarnix_20260101_0000%1_1_1.dmp").arg(report, 2, 10, QChar('0'));
        writeFile(path, QByteArray(64 * 1024, 'x'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The files are written almost at the same moment, so their ages are set by hand: one
        // second apart in the order of their names and all a day old. Report 00 is thus the
        // oldest, and the one of the coming crash the newest.
        file.setFileTime(old.addSecs(report), QFileDevice::FileModificationTime);
    }
    ASSERT_NO_FATAL_FAILURE(startTarnix());
    const qint64 crashed = tarnix.processId();
    ::kill(pid_t(crashed), SIGSEGV);
    ASSERT_TRUE(isRestarted());

    const QFileInfoList reports = crashReports();
    qint64 bytes = 0;
    for (const QFileInfo& report : reports)
        bytes += report.size();
    // Count and total size are bounded separately; the 30 prepared files alone come to 1,966,080
    // bytes.
    EXPECT_LE(reports.size(), kMaxCrashReports);
    EXPECT_LE(bytes, kMaxCrashReportBytes);
    EXPECT_TRUE(hasCrashReportOf(crashDumpDir(), crashed)) << "the newest is kept";
    EXPECT_FALSE(QFileInfo::exists(crashDumpDir() + "/Tarnix_20260101_000000_1_1.dmp")) << "the oldest goes";
}

TEST_F(Supervision, WithoutADisplayTarnixSaysSoAndLeavesNoCrashReport)
{
    const RunResult result = run("env", {"DISPLAY=:97", appPath});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("cannot reach the X11 display \":97\""))
        << result.errors.toStdString();
    // Qt itself aborts when it cannot connect to the display, which would look like a crash. Exit
    // code 1 and an empty folder show that Tarnix ended in good order.
    EXPECT_TRUE(crashReports().isEmpty());
    EXPECT_FALSE(isProcessRunning("tarnix_service"));
}

TEST_F(Supervision, OneTarnixRunsOverADataFolderWhateverItsRuntimeFolder)
{
    // Both share the data folder but not the runtime folder, so the second Tarnix cannot reach the
    // socket of the first and has to notice it through the data folder.
    const Session sessions[2];
    tarnix.setProcessEnvironment(sessions[0].environment());
    tarnix.start(appPath);
    ASSERT_TRUE(watchdogLogs("app path:"));

    QProcess second;
    second.setProcessEnvironment(sessions[1].environment());
    second.start(appPath);
    ASSERT_TRUE(second.waitForStarted());
    // It says so in a window of its own, which the user closes.
    QString box;
    ASSERT_TRUE(waitUntil([&] {
        box = xdotool({"search", "--onlyvisible", "--pid", QString::number(second.processId())});
        return !box.isEmpty();
    }));
    // The search prints one window per line, and the key goes to the first of them.
    xdotool({"key", "--window", box.split('\n').first(), "Return"});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(second.readAllStandardError().contains("already runs over the data folder"));
    EXPECT_TRUE(sessions[1].processes("tarnix_service").isEmpty());
    EXPECT_EQ(watchdogLog().count("app path:"), 1);
}

TEST_F(Supervision, ADataFolderThatCannotBeLockedDoesNotKeepTarnixFromRunning)
{
    // As on a file system without locks: the lock cannot be taken, though nobody holds it.
    QDir().mkpath(dataRootDir() + "/Tarnix.lock");
    // The channels are separated before the start because the warning is read from standard error.
    // The folder made above stands where the lock file belongs, so no lock can be taken there.
    tarnix.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_NO_FATAL_FAILURE(startTarnix()) << tarnix.readAllStandardError().toStdString();
    EXPECT_TRUE(tarnix.readAllStandardError().contains("cannot lock the data folder"));
    tarnix.terminate();
    EXPECT_TRUE(endsNormally(tarnix));
}

TEST_F(Supervision, AFullReportsFolderLeavesNoEmptyReportAndTarnixStillComesBack)
{
    QDir().mkpath(crashDumpDir());
    ASSERT_TRUE(run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", crashDumpDir()}).succeeded());
    // Unmounts also when an assertion ends the test early; otherwise the full file system would
    // stay mounted.
    const auto unmount = qScopeGuard([] { run("umount", {crashDumpDir()}); });
    QFile filler(crashDumpDir() + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // QFile buffers what it is given, so only the flush reveals that the disk is full.
    while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {}
    filler.close();

    ASSERT_NO_FATAL_FAILURE(startTarnix());
    ::kill(pid_t(tarnix.processId()), SIGSEGV);
    ASSERT_TRUE(isRestarted());
    // With only the filler left, the report that found no room was not left behind as an empty
    // file.
    EXPECT_EQ(QDir(crashDumpDir()).entryList(QDir::Files), QStringList{"filler"});
}

TEST_F(Supervision, AStartWhereNoSocketCanListenSaysItIsUnsupervisedAndOpensSticksAtOnce)
{
    // No runtime folder, and a temporary folder without a free inode for one.
    const QString full = makeTempFolder();
    // The root folder of the new file system uses up its only inode, so nothing can be created in
    // it, whoever tries.
    ASSERT_TRUE(run("mount", {"-t", "tmpfs", "-o", "nr_inodes=1", "tmpfs", full}).succeeded());
    const auto unmount = qScopeGuard([&] { run("umount", {full}); });
    const SimulatedStick stick;
    QProcessEnvironment environment = SimulatedStick::hostEnvironment();
    if (!environment.contains("TARNIX_USB_BUS")) // where the stick is found, which is not where sockets lie
        environment.insert("TARNIX_USB_BUS", qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tarnix-usb");
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", full);
    tarnix.setProcessEnvironment(environment);
    tarnix.start(appPath);

    ASSERT_TRUE(waitUntil([] { return tarnixLog().contains("so no watchdog can supervise Tarnix"); }));
    ASSERT_TRUE(waitUntil([] { return tarnixLog().contains("New TarnixDev"); }));
    // Checked only after the stick was opened, since a message about waiting would have been
    // logged before that.
    EXPECT_FALSE(tarnixLog().contains("the watchdog does not answer")) << "the stick waited for a watchdog";
    EXPECT_FALSE(isProcessRunning("tarnix_service"));
    tarnix.terminate();
    EXPECT_TRUE(endsNormally(tarnix));
}
