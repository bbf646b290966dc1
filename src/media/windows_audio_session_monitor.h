#pragma once

#include "core/owning_thread.h"

#include <QObject>

#include <atomic>
#include <memory>

class SoundServerWatch;

namespace platform {
class SoundCancellation;
}

/// Tells when sound has to be reopened: another output became the default, the default one was removed
/// or changed its format, or the sound server came back after it had gone. Use it on the GUI thread; it
/// talks to the sound server on a thread of its own, as a server can be slow to answer or not answer at all.
class WindowsAudioSessionMonitor : public QObject {
    Q_OBJECT

public:
    explicit WindowsAudioSessionMonitor(QObject* parent = nullptr);
    ~WindowsAudioSessionMonitor() override;

    /// Looks for the server and its default output, without waiting for them, and answers with `started`.
    /// An output that appears later, or a server that starts later, is still reported.
    void start();
    /// Answers `audioEndpointInvalidated`: watches the output that is now the default, re-arms the signal,
    /// and answers with `refreshed`.
    void refresh();
    /// Nothing is reported after this, until the next `start`.
    void stop();

signals:
    /// Emitted once for a burst of changes, and not again before `refresh()`.
    /// `reason` is a `platform::OutputChange`.
    void audioEndpointInvalidated(int reason);
    /// Whether the default output is watched now. False where there is no sound server or no output.
    void started(bool watching);
    void refreshed(bool watching);

private:
    /// Answers with `started` or with `refreshed`.
    void watch(bool starting);
    void postInvalidated(int reason);

    bool m_started = false;            ///< from `start` to `stop`, whether or not a server answers
    std::atomic_bool m_posted = false; // set on the sound server's thread
    const std::shared_ptr<platform::SoundCancellation> m_cancellation; ///< by the destructor
    OwningThread m_thread{QStringLiteral("tarnix-audio-monitor")};
    SoundServerWatch* const m_watch; ///< on `m_thread`, which ends before anything else here
};
