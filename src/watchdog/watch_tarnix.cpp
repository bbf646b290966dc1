#include "watchdog/watch_tarnix.h"

#include "core/application_info.h"
#include "core/crash_reports.h"
#include "core/local_socket.h"
#include "core/paths.h"
#include "platform/files.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstring>

using namespace std::chrono_literals;

namespace {

constexpr auto kReplyTimeout = 1000ms;
constexpr int kMaxRestartsPerWindow = 5;

qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string systemError()
{
    return std::strerror(errno);
}

} // namespace

SupervisionTimes SupervisionTimes::fromEnvironment()
{
    SupervisionTimes times;
    bool valid = false;
    const double scale = qEnvironmentVariable("TARNIX_SERVICE_TIME_SCALE").toDouble(&valid);
    if (!valid || scale <= 0)
        return times;
    for (std::chrono::milliseconds* time :
         {&times.firstRestartDelay, &times.restartWindow, &times.crashedProcessEnd})
        *time = std::chrono::milliseconds(qint64(double(time->count()) * scale));
    return times;
}

WatchTarnix::WatchTarnix(ServiceLogger logger, SupervisionTimes times, QObject* parent)
    : QObject(parent)
    , m_logger(std::move(logger))
    , m_times(times)
    , m_program(QDir(QCoreApplication::applicationDirPath()).filePath(kApplicationName))
{
    for (QTimer* timer : {&m_crashedEnd, &m_restartDelay})
        timer->setSingleShot(true);
    connect(&m_server, &QLocalServer::newConnection, this, &WatchTarnix::onNewConnection);
    connect(&m_crashedEnd, &QTimer::timeout, this, [this] {
        m_logger->warn("the crashed process has not ended; it is ended now");
        if (m_watched)
            m_watched->kill();
    });
    connect(&m_restartDelay, &QTimer::timeout, this, &WatchTarnix::startApp);
    m_logger->info("========== program start ==========");
}

WatchTarnix::~WatchTarnix() = default;

bool WatchTarnix::startListening()
{
    if (listenLocally(m_server, watchdog::kControlSocket)) {
        m_logger->info("listening successful \"{}\" successful!", watchdog::kControlSocket);
        return true;
    }
    m_logger->error("listen \"{}\" failed! error info:{}", watchdog::kControlSocket,
                    m_server.errorString().toStdString());
    return false;
}

void WatchTarnix::watchStarter(qint64 pid)
{
    if (watch(pid) == Watch::Watching)
        return;
    if (hasCrashReportOf(crashDumpDir(), pid)) {
        m_logger->warn("Tarnix (process {}) crashed before it could be watched", pid);
        scheduleRestart();
    } else {
        m_logger->info("Tarnix (process {}) ended before it could be watched", pid);
        finish();
    }
}

void WatchTarnix::onNewConnection()
{
    while (QLocalSocket* client = acceptLocally(m_server)) {
        m_connections[client].peer = platform::peerProcess(client->socketDescriptor());
        connect(client, &QLocalSocket::readyRead, this, [this, client] { readFrom(*client); });
        connect(client, &QObject::destroyed, this, [this, client] { m_connections.erase(client); });
        readFrom(*client); // what came with the connection
    }
}

void WatchTarnix::readFrom(QLocalSocket& client)
{
    const auto found = m_connections.find(&client);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    if (!connection.reader.append(client.readAll())) {
        m_logger->warn("a message of process {} is too long; its connection is closed", connection.peer);
        client.abort();
        return;
    }
    while (const std::optional<QByteArray> message = connection.reader.next())
        onMessage(client, connection.peer, *message);
}

void WatchTarnix::onMessage(QLocalSocket& client, qint64 peer, const QByteArray& message)
{
    if (message == watchdog::kExitNormal) {
        m_logger->info("Tarnix normal exit");
        m_quitting = true;
        writeLocally(client, watchdog::framed(watchdog::kExitAcknowledged), kReplyTimeout);
        finish();
    } else if (message == watchdog::kExiting) {
        m_logger->info("Tarnix is quitting");
        if (watch(peer) == Watch::Watching)
            m_quitting = true;
    } else if (message == watchdog::kCrash) {
        onCrashReported(peer);
    } else if (message != watchdog::kHeartbeat) {
        m_logger->info("app path:{}", message.toStdString());
        watch(peer);
    }
}

void WatchTarnix::onCrashReported(qint64 peer)
{
    m_logger->warn("crash signal received from process {}", peer);
    if (watch(peer) != Watch::Watching)
        return;
    m_crashed = true;
    m_crashedEnd.start(m_times.crashedProcessEnd);
}

/// Only a process of the program beside the watchdog, and each one from the moment that it is known.
WatchTarnix::Watch WatchTarnix::watch(qint64 pid)
{
    if (m_watched && m_watched->pid() == pid)
        return Watch::Watching;
    const QString executable = platform::executableOfProcess(pid);
    if (executable.isEmpty()) {
        m_logger->warn("process {} no longer runs", pid);
        return Watch::Ended;
    }
    if (QFileInfo(executable) != QFileInfo(m_program)) {
        m_logger->error("process {} runs {}, not {}: it is not watched", pid, executable.toStdString(),
                        m_program.toStdString());
        return Watch::NotOurs;
    }
    std::unique_ptr<platform::WatchedProcess> watched = platform::WatchedProcess::watch(pid);
    if (!watched && errno == ESRCH) {
        m_logger->warn("process {} no longer runs", pid);
        return Watch::Ended;
    }
    if (!watched) {
        m_logger->error("process {} cannot be watched, so Tarnix is not supervised: {}", pid, systemError());
        return Watch::Impossible;
    }
    if (m_watched) {
        m_logger->warn("process {} is no longer watched, as process {} runs Tarnix now", m_watched->pid(),
                       pid);
        m_watched->disconnect(this);
        m_watched.release()->deleteLater(); // its end may be what is being judged
    }
    m_watched = std::move(watched);
    m_quitting = false;
    m_crashed = false;
    m_crashedEnd.stop();
    m_restartDelay.stop();
    connect(m_watched.get(), &platform::WatchedProcess::ended, this, &WatchTarnix::onEnded);
    m_logger->info("watching Tarnix, process {}", pid);
    return Watch::Watching;
}

/// What the process said before it ended decides what its end means, and may still wait to be read.
void WatchTarnix::readWhatWasSent()
{
    while (m_server.waitForNewConnection(0))
        onNewConnection();
    QList<QLocalSocket*> clients;
    for (const auto& [client, connection] : m_connections)
        clients.append(client);
    for (QLocalSocket* client : clients) {
        client->waitForReadyRead(0);
        readFrom(*client);
    }
}

void WatchTarnix::onEnded()
{
    const platform::WatchedProcess* const ended = m_watched.get();
    readWhatWasSent();
    m_crashedEnd.stop();
    keepCrashReportsBounded(crashDumpDir());
    if (m_watched.get() != ended) {
        m_logger->info("Tarnix ended while another took its place");
        return;
    }
    const qint64 pid = m_watched->pid();
    m_watched.release()->deleteLater(); // from its own signal

    if (m_quitting && m_crashed) {
        m_logger->warn("Tarnix (process {}) crashed while it quit, and is not started again", pid);
        finish();
    } else if (m_quitting) {
        m_logger->info("Tarnix (process {}) ended as it was asked to", pid);
        finish();
    } else if (m_crashed) {
        m_logger->warn("Tarnix (process {}) ended after a crash", pid);
        scheduleRestart();
    } else {
        m_logger->warn(
            "Tarnix (process {}) ended without a word: it was killed, by a signal or by the system", pid);
        scheduleRestart();
    }
}

void WatchTarnix::scheduleRestart()
{
    const qint64 now = steadyNowMs();
    m_restarts.removeIf([&](qint64 restart) { return now - restart >= m_times.restartWindow.count(); });
    if (m_restarts.size() >= kMaxRestartsPerWindow) {
        stopRestarting();
        return;
    }
    const auto delay = m_times.firstRestartDelay * (1 << m_restarts.size());
    m_logger->info("restart {} of the last hour, in {} ms", m_restarts.size() + 1, delay.count());
    m_restartDelay.start(delay);
}

void WatchTarnix::startApp()
{
    m_logger->info("start restarting the startup process.");
    m_restarts.append(steadyNowMs());
    qint64 restarted = 0;
    if (!platform::startDetached(m_program, {watchdog::kRestartArgument}, &restarted)) {
        m_logger->error("startup failed, error code:{}", platform::lastErrorCode());
        finish();
        return;
    }
    m_logger->info("create process successful!");
    switch (watch(restarted)) {
    case Watch::Watching:
        break;
    case Watch::Ended:
        m_logger->warn("Tarnix (process {}) ended as soon as it started", restarted);
        scheduleRestart();
        break;
    case Watch::NotOurs:
    case Watch::Impossible:
        finish(); // whatever it does now, nothing would ever see it
        break;
    }
}

/// The user's next start of Tarnix says so.
void WatchTarnix::stopRestarting()
{
    m_logger->warn("Too many crashes, stop restarting!");
    if (!platform::writePrivateFile(watchdog::restartsStoppedNotePath(), "restarts stopped\n"))
        m_logger->error("cannot leave word that restarts stopped: {}", systemError());
    finish();
}

void WatchTarnix::finish()
{
    m_restartDelay.stop();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
