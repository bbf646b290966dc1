#pragma once

#include "platform/watched_process.h"

#include <QTimer>

#include <memory>

/// The application's side of its supervision by tarnix_service, which it watches in turn: a watchdog that
/// ends while the application runs is followed by another. GUI thread.
class WatchdogClient : public QObject {
    Q_OBJECT

public:
    explicit WatchdogClient(QObject* parent = nullptr);
    ~WatchdogClient() override;

    /// Has a fatal signal on any thread write a crash report and tell the watchdog. Needs no application
    /// object.
    static void reportCrashes();

    /// Finds or starts this session's watchdog, and tells it which program to start again as soon as it
    /// listens, however late that is. `socketsListen` is false where this program's own local socket could
    /// not listen, and the watchdog's would not either. Called before the window is made: what it finds is
    /// told by the signals below once the event loop runs, and can be asked.
    void start(bool socketsListen);
    /// Whether `settled` has been emitted, or is on its way.
    bool hasSettled() const { return m_settled; }
    /// Whether `unsupervised` has been emitted, or is on its way.
    bool hasGivenUp() const { return m_givenUp; }
    /// The watchdog had stopped restarting this program after repeated crashes, before this start.
    bool restartsHadStopped() const { return m_restartsHadStopped; }
    /// The user asked to quit: from now on, no end of this program is taken for a crash.
    void reportQuitBegins();
    /// Has the watchdog end too. Blocks for a second at most.
    void reportNormalExit();

signals:
    /// Once, when the watchdog has been told, or has not answered for so long that the devices wait no
    /// longer.
    void settled();
    /// Once, where nothing can start this program again after a crash.
    void unsupervised();

private:
    void registerApplication();
    bool tellApplicationPath();
    bool startWatchdog();
    void watchWatchdog(qint64 pid);
    void onWatchdogEnded();
    void settle();
    void giveUp();
    void announce(void (WatchdogClient::*signal)());

    QTimer m_registrationTimer;
    int m_failedRegistrations = 0;
    int m_watchdogStarts = 0;
    bool m_settled = false;
    bool m_givenUp = false;
    bool m_quitting = false;
    bool m_restartsHadStopped = false;
    std::unique_ptr<platform::WatchedProcess> m_watchdog;
};
