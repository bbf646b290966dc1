#include "app/watchdog_client.h"

#include "core/application_info.h"
#include "core/local_socket.h"
#include "core/paths.h"
#include "core/watchdog_protocol.h"
#include "platform/crash_handler.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/signal_stacks/signal_stacks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QLocalSocket>
#include <QThread>

using namespace std::chrono_literals;

namespace {

constexpr auto kRegistrationInterval = 100ms; // a watchdog that has just been started needs a moment
constexpr int kAttemptsWhileDevicesWait = 100;
constexpr auto kLateRegistrationInterval = 1000ms;
constexpr int kAttemptsBetweenStarts = 10;
constexpr auto kSocketTimeout = 500ms;
constexpr auto kAcknowledgementTimeout = 1500ms;
constexpr auto kExitPollInterval = 100ms;
constexpr auto kExitPollTimeout = 2000ms;

/// False when there is none and none can be started. One that runs but does not listen yet is on its way.
bool ensureWatchdogRuns()
{
    if (isProcessRunning(watchdog::kProgramName))
        return true;
    const QString program = QCoreApplication::applicationDirPath() + '/' + watchdog::kProgramName;
    if (platform::startDetached(program))
        return true;
    qWarning() << "cannot start the watchdog" << program << "error" << platform::lastErrorCode();
    return false;
}

/// Whether a watchdog runs is known by its socket, which lies in this session's own folder.
bool tellApplicationPath()
{
    return sendLocalMessage(watchdog::kControlSocket, QCoreApplication::applicationFilePath().toUtf8(),
                            kSocketTimeout);
}

void writePidFile()
{
    const qint64 pid = QCoreApplication::applicationPid();
    const QString path = pidFilePath(QCoreApplication::applicationFilePath());
    const std::optional<platform::ProcessInfo> self = platform::processInfo(pid);
    if (!self || !platform::writePrivateFile(path, PidFileInfo{pid, self->name, self->startMs}.toText()))
        qWarning() << "cannot write the pid file" << path;
}

bool isExitAcknowledged()
{
    QLocalSocket socket;
    return connectLocally(socket, watchdog::kControlSocket, kSocketTimeout)
           && writeLocally(socket, watchdog::kExitNormal, kSocketTimeout)
           && socket.waitForReadyRead(int(kAcknowledgementTimeout.count()))
           && socket.readAll() == watchdog::kExitAcknowledged;
}

} // namespace

WatchdogClient::WatchdogClient(QObject* parent)
    : QObject(parent)
{
    connect(&m_registrationTimer, &QTimer::timeout, this, &WatchdogClient::registerApplication);
}

void WatchdogClient::reportCrashes()
{
    // Before any thread starts: a stack overflow on a worker must be reported too.
    platform::giveEveryNewThreadASignalStack();
    platform::installCrashHandler({.folder = crashDumpDir(),
                                   .programName = kApplicationName,
                                   .socketPath = localSocketPath(watchdog::kControlSocket),
                                   .message = watchdog::kCrash});
}

void WatchdogClient::start()
{
    writePidFile();
    if (tellApplicationPath() || !ensureWatchdogRuns()) {
        emit settled();
        return;
    }
    m_registrationTimer.start(kRegistrationInterval);
}

void WatchdogClient::registerApplication()
{
    if (tellApplicationPath()) {
        m_registrationTimer.stop();
        if (m_failedRegistrations < kAttemptsWhileDevicesWait)
            emit settled();
        else
            qInfo("the watchdog answers at last");
        return;
    }
    if (++m_failedRegistrations == kAttemptsWhileDevicesWait) {
        // It is still told as soon as it listens.
        qWarning("the watchdog does not answer yet; the devices wait for it no longer");
        m_registrationTimer.setInterval(kLateRegistrationInterval);
        emit settled();
    }
    if (m_failedRegistrations % kAttemptsBetweenStarts == 0)
        ensureWatchdogRuns(); // the one that was found may have been on its way out
}

void WatchdogClient::reportNormalExit()
{
    m_registrationTimer.stop();
    if (isExitAcknowledged())
        return;

    // A watchdog that has only just been started may not listen yet.
    const QDeadlineTimer deadline(kExitPollTimeout);
    while (isProcessRunning(watchdog::kProgramName)) {
        if (deadline.hasExpired()) {
            qWarning("the watchdog did not end");
            return;
        }
        QThread::msleep(kExitPollInterval.count());
        sendLocalMessage(watchdog::kControlSocket, watchdog::kExitNormal, kSocketTimeout);
    }
}
