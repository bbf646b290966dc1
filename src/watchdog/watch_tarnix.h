#pragma once

#include "core/watchdog_protocol.h"
#include "watchdog/service_logging.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTimer>

/// Listens to the application's reports: starts it again after a crash, and ends the watchdog after a
/// normal exit. An application that ends without a report is left alone.
class WatchTarnix : public QObject {
    Q_OBJECT

public:
    explicit WatchTarnix(ServiceLogger logger, QObject* parent = nullptr);

    void startListening();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket& client);
    void onDetectionTimeout();

    void acknowledgeExit(QLocalSocket& client);
    void restartApp();
    bool isCrashingTooOften();
    PidFileInfo readPidFile() const;
    bool verifyPidProcess(const PidFileInfo& info) const;
    void killPidProcess(const PidFileInfo& info) const;
    void startApp() const;

    const ServiceLogger m_logger;
    QLocalServer m_server;
    QTimer m_detectionTimer;
    QString m_appPath;
    QElapsedTimer m_sinceLastCrash;
    int m_crashCount = 0; ///< of the current burst, not counting its first
};
