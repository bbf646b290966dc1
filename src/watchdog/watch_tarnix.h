#pragma once

#include "core/watchdog_protocol.h"
#include "platform/watched_process.h"
#include "watchdog/service_logging.h"

#include <QList>
#include <QLocalServer>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

/// How long supervision waits. TARNIX_SERVICE_TIME_SCALE, a factor, makes all of them shorter or longer, so
/// that a test of the crash loop need not take an hour.
struct SupervisionTimes {
    std::chrono::milliseconds firstRestartDelay{1000}; ///< doubled with each restart in the window
    std::chrono::milliseconds restartWindow{std::chrono::hours(1)};
    std::chrono::milliseconds crashedProcessEnd{5000}; ///< a process that said it crashed is ended after this

    static SupervisionTimes fromEnvironment();
};

/// Watches the application that is installed beside it, by its process: starts it again after a crash or
/// an end that it did not ask for, backing off with each restart and giving up after too many in an hour;
/// ends once the application ends as it was asked to. Main thread.
class WatchTarnix : public QObject {
    Q_OBJECT

public:
    WatchTarnix(ServiceLogger logger, SupervisionTimes times, QObject* parent = nullptr);
    ~WatchTarnix() override;

    /// False where the socket cannot listen, so that nothing could ever tell the watchdog.
    bool startListening();
    /// The application that started the watchdog, which it watches from the start; one that has ended by
    /// now is started again only where it left a crash report.
    void watchStarter(qint64 pid);

private:
    struct Connection {
        qint64 peer = 0;
        watchdog::MessageReader reader;
    };

    void onNewConnection();
    void readFrom(QLocalSocket& client);
    void onMessage(QLocalSocket& client, qint64 peer, const QByteArray& message);
    void onCrashReported(qint64 peer);
    enum class Watch { Watching, Ended, NotOurs, Impossible };
    Watch watch(qint64 pid);
    void readWhatWasSent();
    void onEnded();
    void scheduleRestart();
    void startApp();
    void stopRestarting();
    void finish();

    const ServiceLogger m_logger;
    const SupervisionTimes m_times;
    const QString m_program;                           ///< the application beside the watchdog
    std::map<QLocalSocket*, Connection> m_connections; ///< outlives the server, whose children they are
    QLocalServer m_server;
    std::unique_ptr<platform::WatchedProcess> m_watched;
    bool m_quitting = false; ///< of the watched process
    bool m_crashed = false;  ///< of the watched process
    QTimer m_crashedEnd;     ///< ends a crashed process that hangs
    QTimer m_restartDelay;
    QList<qint64> m_restarts; ///< their times, on the steady clock, in the window
};
