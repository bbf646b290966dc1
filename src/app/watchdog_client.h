#pragma once

#include <QTimer>

/// The application's side of its supervision by tarnix_service. GUI thread.
class WatchdogClient : public QObject {
    Q_OBJECT

public:
    explicit WatchdogClient(QObject* parent = nullptr);

    /// Has a fatal signal on any thread write a crash report and tell the watchdog. Needs no application
    /// object.
    static void reportCrashes();

    /// Finds or starts this session's watchdog, and tells it which program to start again as soon as it
    /// listens, however late that is.
    void start();
    /// Has the watchdog end too. Blocks for a few seconds at most.
    void reportNormalExit();

signals:
    /// Once, when the watchdog has been told, or has not answered for so long that the devices wait no
    /// longer.
    void settled();

private:
    void registerApplication();

    QTimer m_registrationTimer;
    int m_failedRegistrations = 0;
};
