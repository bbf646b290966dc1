#include "watchdog/watch_tarnix.h"

#include "core/application_info.h"
#include "core/local_socket.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

using namespace std::chrono_literals;

namespace {

constexpr auto kDetectionInterval = 1000ms;
constexpr auto kReplyTimeout = 1000ms;
constexpr auto kBurstGap = 3000ms; // crashes closer together than this form a burst
constexpr int kMaxRepeatedCrashes = 3;
constexpr qint64 kStartToleranceMs = 2000;

} // namespace

WatchTarnix::WatchTarnix(ServiceLogger logger, QObject* parent)
    : QObject(parent)
    , m_logger(std::move(logger))
{
    m_detectionTimer.setSingleShot(true);
    m_detectionTimer.setInterval(kDetectionInterval);
    connect(&m_detectionTimer, &QTimer::timeout, this, &WatchTarnix::onDetectionTimeout);
    connect(&m_server, &QLocalServer::newConnection, this, &WatchTarnix::onNewConnection);
    m_logger->info("========== program start ==========");
}

void WatchTarnix::startListening()
{
    if (listenLocally(m_server, watchdog::kControlSocket))
        m_logger->info("listening successful \"{}\" successful!", watchdog::kControlSocket);
    else
        m_logger->error("listen \"{}\" failed! error info:{}", watchdog::kControlSocket,
                        m_server.errorString().toStdString());
}

void WatchTarnix::onNewConnection()
{
    QLocalSocket* client = acceptLocally(m_server);
    if (!client) {
        qDebug("local client is nullptr!");
        return;
    }
    connect(client, &QLocalSocket::readyRead, this, [this, client] { onReadyRead(*client); });
}

void WatchTarnix::onReadyRead(QLocalSocket& client)
{
    const QByteArray message = client.readAll();
    if (message == watchdog::kExitNormal) {
        acknowledgeExit(client);
    } else if (message == watchdog::kCrash) {
        m_logger->warn("crash signal received → restart immediately");
        restartApp();
    } else if (message != watchdog::kHeartbeat) {
        m_appPath = QString::fromUtf8(message);
        m_logger->info("app path:{}", m_appPath.toStdString());
    }
}

void WatchTarnix::acknowledgeExit(QLocalSocket& client)
{
    m_logger->info("Tarnix normal exit");
    writeLocally(client, watchdog::kExitAcknowledged, kReplyTimeout);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void WatchTarnix::restartApp()
{
    if (isCrashingTooOften()) {
        m_logger->warn("Too many crashes, stop restarting!");
        return;
    }
    if (!QFile::exists(m_appPath)) {
        m_logger->error("the program does not exist. app path:{}", m_appPath.toStdString());
        return;
    }
    if (const PidFileInfo info = readPidFile(); info.pid > 0)
        killPidProcess(info);
    m_detectionTimer.start();
}

bool WatchTarnix::isCrashingTooOften()
{
    const bool continuesBurst = m_sinceLastCrash.isValid() && m_sinceLastCrash.elapsed() < kBurstGap.count();
    m_sinceLastCrash.start();
    m_crashCount = continuesBurst ? m_crashCount + 1 : 0;
    return m_crashCount > kMaxRepeatedCrashes;
}

PidFileInfo WatchTarnix::readPidFile() const
{
    QFile file(pidFilePath(m_appPath));
    if (!file.open(QIODevice::ReadOnly)) {
        m_logger->error("open pid file failed! file path:{}", file.fileName().toStdString());
        return {};
    }
    PidFileInfo info = PidFileInfo::fromText(file.readAll());
    m_logger->info("pid:{}, name:{}, startTim:{}", info.pid, info.name.toStdString(), info.start);
    return info;
}

bool WatchTarnix::verifyPidProcess(const PidFileInfo& info) const
{
    const std::optional<platform::ProcessInfo> process = platform::processInfo(info.pid);
    if (!process) {
        m_logger->error("open process failed, error code:{}", platform::lastErrorCode());
        return false;
    }
    m_logger->error("pid:{}, name:{}", info.pid, process->name.toStdString());
    // The file lies beside the program, which the user's other sessions may run too.
    return platform::isInThisSession(info.pid) && process->name.compare(info.name, Qt::CaseInsensitive) == 0
           && info.start >= process->startMs - kStartToleranceMs
           && info.start <= process->startMs + kStartToleranceMs;
}

void WatchTarnix::killPidProcess(const PidFileInfo& info) const
{
    if (!verifyPidProcess(info))
        m_logger->warn("verification failed, process termination refused.");
    else if (platform::killProcess(info.pid))
        m_logger->info("the process has been safely killed.");
}

void WatchTarnix::onDetectionTimeout()
{
    if (isProcessRunning(kApplicationName)) {
        m_detectionTimer.start();
        return;
    }
    m_logger->info("start restarting the startup process.");
    startApp();
}

void WatchTarnix::startApp() const
{
    if (platform::startDetached(m_appPath, {watchdog::kRestartArgument}))
        m_logger->info("create process successful!");
    else
        m_logger->error("startup failed, error code:{}", platform::lastErrorCode());
}
