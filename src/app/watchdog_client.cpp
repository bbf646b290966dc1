#include "app/watchdog_client.h"

#include "core/application_info.h"
#include "core/local_socket.h"
#include "core/paths.h"
#include "core/watchdog_protocol.h"
#include "platform/crash_handler.h"
#include "platform/process.h"
#include "platform/signal_stacks/signal_stacks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

using namespace std::chrono_literals;

namespace {

constexpr auto kRegistrationInterval = 100ms; // a watchdog that has just been started needs a moment
constexpr int kAttemptsWhileDevicesWait = 100;
constexpr auto kLateRegistrationInterval = 1000ms;
constexpr int kAttemptsBetweenStarts = 10;
constexpr int kMostWatchdogStarts = 5; // in one run; beyond, the watchdog cannot run here
constexpr auto kSocketTimeout = 500ms;
constexpr auto kAcknowledgementTimeout = 500ms;
constexpr auto kLateListenerTimeout = 1000ms;
constexpr auto kLateListenerInterval = 100ms;

bool isExitAcknowledged()
{
    QLocalSocket socket;
    return connectLocally(socket, watchdog::kControlSocket, kSocketTimeout)
           && writeLocally(socket, watchdog::framed(watchdog::kExitNormal), kSocketTimeout)
           && socket.waitForReadyRead(int(kAcknowledgementTimeout.count()))
           && socket.readAll() == watchdog::framed(watchdog::kExitAcknowledged);
}

} // namespace

WatchdogClient::WatchdogClient(QObject* parent)
    : QObject(parent)
{
    connect(&m_registrationTimer, &QTimer::timeout, this, &WatchdogClient::registerApplication);
}

WatchdogClient::~WatchdogClient() = default;

void WatchdogClient::reportCrashes()
{
    // Before any thread starts: a stack overflow on a worker must be reported too.
    platform::giveEveryNewThreadASignalStack();
    platform::installCrashHandler({.folder = crashDumpDir(),
                                   .programName = kApplicationName,
                                   .socketPath = localSocketPath(watchdog::kControlSocket),
                                   .message = watchdog::framed(watchdog::kCrash)});
}

void WatchdogClient::start(bool socketsListen)
{
    if (QFile::remove(watchdog::restartsStoppedNotePath())) {
        qWarning("Tarnix stopped restarting after repeated crashes");
        m_restartsHadStopped = true;
    }
    if (!socketsListen || localSocketPath(watchdog::kControlSocket).isEmpty()) {
        qWarning("no local socket can listen here, so no watchdog can supervise Tarnix");
        giveUp();
        return;
    }
    if (tellApplicationPath()) {
        settle();
        return;
    }
    if (!startWatchdog()) {
        giveUp();
        return;
    }
    m_registrationTimer.start(kRegistrationInterval);
}

void WatchdogClient::registerApplication()
{
    if (tellApplicationPath()) {
        m_registrationTimer.stop();
        if (m_settled)
            qInfo("the watchdog answers at last");
        settle();
        return;
    }
    if (++m_failedRegistrations == kAttemptsWhileDevicesWait) {
        // It is still told as soon as it listens.
        qWarning("the watchdog does not answer yet; the devices wait for it no longer");
        m_registrationTimer.setInterval(kLateRegistrationInterval);
        settle();
    }
    // The one that was found may have been on its way out, or may have ended as it could not listen. Once
    // none can be started any more, one that listens late is still told.
    if (m_failedRegistrations % kAttemptsBetweenStarts == 0 && !m_givenUp && !startWatchdog())
        giveUp();
}

/// Whether a watchdog runs is known by its socket, which lies in this session's own folder. The one that
/// answers is watched from now on.
bool WatchdogClient::tellApplicationPath()
{
    QLocalSocket socket;
    if (!connectLocally(socket, watchdog::kControlSocket, kSocketTimeout)
        || !writeLocally(socket, watchdog::framed(QCoreApplication::applicationFilePath().toUtf8()),
                         kSocketTimeout))
        return false;
    watchWatchdog(platform::peerProcess(socket.socketDescriptor()));
    socket.disconnectFromServer();
    return true;
}

/// False when none can be started. One of the session's that runs but does not listen yet is on its way.
bool WatchdogClient::startWatchdog()
{
    if (isProcessRunning(watchdog::kProgramName))
        return true;
    if (++m_watchdogStarts > kMostWatchdogStarts) {
        qWarning("the watchdog was started %d times and does not stay; Tarnix is not supervised",
                 kMostWatchdogStarts);
        return false;
    }
    const QString program = QCoreApplication::applicationDirPath() + '/' + watchdog::kProgramName;
    if (platform::startDetached(
            program, {watchdog::kWatchArgument, QString::number(QCoreApplication::applicationPid())}))
        return true;
    qWarning() << "cannot start the watchdog" << program << "error" << platform::lastErrorCode();
    return false;
}

void WatchdogClient::watchWatchdog(qint64 pid)
{
    if (m_watchdog && m_watchdog->pid() == pid)
        return;
    m_watchdog = platform::WatchedProcess::watch(pid);
    if (!m_watchdog) {
        qWarning() << "cannot watch the watchdog, process" << pid << "error" << platform::lastErrorCode();
        return;
    }
    connect(m_watchdog.get(), &platform::WatchedProcess::ended, this, &WatchdogClient::onWatchdogEnded);
}

void WatchdogClient::onWatchdogEnded()
{
    m_watchdog.release()->deleteLater(); // from its own signal
    if (m_quitting || m_givenUp)
        return;
    qWarning("the watchdog has ended; another one is started");
    m_failedRegistrations = 0;
    if (!startWatchdog()) {
        giveUp();
        return;
    }
    m_registrationTimer.start(kRegistrationInterval);
}

void WatchdogClient::reportQuitBegins()
{
    m_quitting = true;
    m_registrationTimer.stop();
    sendLocalMessage(watchdog::kControlSocket, watchdog::framed(watchdog::kExiting), kSocketTimeout);
}

void WatchdogClient::reportNormalExit()
{
    m_quitting = true;
    m_registrationTimer.stop();
    if (isExitAcknowledged() || m_watchdog || m_givenUp || m_watchdogStarts == 0)
        return; // one that was told, and does not answer now, is hung: it is not waited for

    // One that this program has only just started may not listen yet, and would take the end for a crash.
    const QDeadlineTimer deadline(kLateListenerTimeout);
    while (!deadline.hasExpired()) {
        QThread::msleep(kLateListenerInterval.count());
        if (isExitAcknowledged())
            return;
    }
    qWarning("the watchdog does not answer");
}

void WatchdogClient::settle()
{
    if (!std::exchange(m_settled, true))
        announce(&WatchdogClient::settled);
}

void WatchdogClient::giveUp()
{
    settle();
    if (!std::exchange(m_givenUp, true))
        announce(&WatchdogClient::unsupervised);
}

/// From the event loop, which reaches also what connects to the signal after it was found.
void WatchdogClient::announce(void (WatchdogClient::*signal)())
{
    QMetaObject::invokeMethod(
        this, [this, signal] { emit(this->*signal)(); }, Qt::QueuedConnection);
}
