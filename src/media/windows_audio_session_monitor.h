#pragma once

#include <QObject>

#include <atomic>
#include <memory>

namespace platform {
class SoundServer;
}

/// Tells when sound has to be reopened: another output became the default, or the default one was removed
/// or changed its format. GUI thread.
class WindowsAudioSessionMonitor : public QObject {
    Q_OBJECT

public:
    explicit WindowsAudioSessionMonitor(QObject* parent = nullptr);
    ~WindowsAudioSessionMonitor() override;

    /// False when there is no sound server or no output. An output that appears later is still reported.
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
    bool attachSession();
    void postInvalidated(int reason);

    std::atomic_bool m_posted = false; // set on the sound server's thread
    std::unique_ptr<platform::SoundServer> m_server;
};
