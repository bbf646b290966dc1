#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

namespace platform {
class SoundServer;
}

/// Tells when sound has to be reopened: another output became the default, the default one was removed
/// or changed its format, or the sound server came back after it had gone. GUI thread.
class WindowsAudioSessionMonitor : public QObject {
    Q_OBJECT

public:
    explicit WindowsAudioSessionMonitor(QObject* parent = nullptr);
    ~WindowsAudioSessionMonitor() override;

    /// False when there is no sound server or no output. An output that appears later, or a server that
    /// starts later, is still reported.
    bool start();
    /// Answers `audioEndpointInvalidated`: watches the output that is now the default, and re-arms the
    /// signal.
    bool refresh();
    void stop();

signals:
    /// Emitted once for a burst of changes, and not again before `refresh()`.
    /// `reason` is a `platform::OutputChange`.
    void audioEndpointInvalidated(int reason);

private:
    bool connectServer();
    bool attachSession();
    void reconnect();
    void postInvalidated(int reason);

    bool m_started = false;            ///< from `start` to `stop`, whether or not a server answers
    std::atomic_bool m_posted = false; // set on the sound server's thread
    std::unique_ptr<platform::SoundServer> m_server;
    QTimer m_reconnectTimer; ///< runs while started without a server
    std::chrono::milliseconds m_reconnectDelay;
    bool m_serverMissed = false; ///< said so in the log, and not reached since
};
