#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

/// The one rule by which the player, the microphone and the audio monitor come back to the sound server.
/// While what they open is wanted and not open, it is tried again, whatever the server did (went, stopped,
/// answers slowly, has no device): soon at first, then with the starts of two tries at doubling intervals up
/// to `kLongestInterval` apart, for as long as it takes. What the server ends before it has run for
/// `kSteadyRun` counts as a failed try, so that a server that ends each stream at once is asked no more
/// often than that. Lives on its owner's thread.
class SoundRetry : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFirstInterval{250};
    static constexpr std::chrono::milliseconds kLongestInterval{1000};
    static constexpr std::chrono::milliseconds kSteadyRun{10000};

    /// Opens, and says why it could not: nothing where it opened. Called on the owner's thread.
    using Attempt = std::function<std::optional<QString>()>;

    /// `what` names it in the log, as "Audio output".
    SoundRetry(QString what, Attempt attempt, QObject* parent);

    /// Tries now, and again until it opens or `stop`; the intervals start anew.
    void start();
    /// What opened was lost: tried again until it opens or `stop`.
    void lost();
    /// No further try.
    void stop();

    /// Between a failed try and the next.
    bool isWaiting() const { return m_timer.isActive(); }

private:
    void tryOnce();
    void logFailure(const QString& reason);

    const QString m_what;
    const Attempt m_attempt;
    QTimer m_timer;
    QElapsedTimer m_lastTry; ///< since the last try began
    QElapsedTimer m_open;    ///< since the last try that opened
    std::chrono::milliseconds m_interval = kFirstInterval;
    int m_failures = 0; ///< since the last try that opened
    QString m_logged;   ///< the reason last logged since then; the log says each reason once
};
