#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <chrono>

/// Mono 32-bit float samples of a sine wave at half of full scale.
QByteArray tone(double frequency, double seconds, int sampleRate = 44100);

/// The amplitude of one frequency in the last tenth of a second of mono float samples, from 0 to 1.
double toneLevel(QByteArrayView samples, double frequency, int sampleRate = 44100);

/// A tone as ADTS frames, encoded by the ffmpeg program.
QList<QByteArray> aacTone(int frequency, double seconds, int sampleRate = 48000);

/// Mono float samples at 44100 Hz of ADTS frames, decoded by the ffmpeg program.
QByteArray decodeAac(const QByteArray& adts);

/// Listens to one of the sandbox's sinks.
class SinkListener {
public:
    explicit SinkListener(const QString& sink);
    ~SinkListener();

    /// Whether the tone is playing now.
    bool hears(double frequency);

private:
    QProcess m_recorder;
    QByteArray m_samples;
};

/// Stops the sandbox's sound server while it lives, as a crash or an update of the server would.
class SoundServerOutage {
public:
    enum class Way {
        Stopped, ///< it ends as it is told to
        Killed,  ///< it goes at once, as in a crash, also when it is frozen
    };

    /// Returns once the server no longer answers.
    explicit SoundServerOutage(Way way = Way::Stopped);
    /// Ends the outage if `end` did not.
    ~SoundServerOutage();
    Q_DISABLE_COPY_MOVE(SoundServerOutage)

    /// Starts the server again with the command that the sandbox gave it, and returns once its outputs are
    /// back and the defaults are those of the sandbox.
    void end();

private:
    QStringList m_command;
};

/// Stops the sandbox's sound server in its tracks while it lives, as a debugger or a stalled machine would:
/// it keeps its connections and answers nothing.
class SoundServerFreeze {
public:
    SoundServerFreeze();
    /// Thaws the server if `thaw` did not, and it has not gone meanwhile.
    ~SoundServerFreeze();
    Q_DISABLE_COPY_MOVE(SoundServerFreeze)

    void thaw();

private:
    QByteArray m_pid;
};

/// Sounds a tone in the room that the sandbox's microphone hears, while it lives.
class RoomTone {
public:
    explicit RoomTone(int frequency);
    ~RoomTone();

private:
    QProcess m_player;
};

/// The sandbox's own sound server, as `pactl --server` takes it.
QString sandboxSoundServer();

/// Has the sandbox's PulseAudio carry out a line of its own command language, such as "kill-sink-input 3".
void tellSoundServer(const QByteArray& command);

/// A sound server in the test's folder that takes connections and never answers, as one that hangs. While
/// it lives, new connections of the program go to it; those of `pactl` and the like must name the sandbox's
/// own server (`sandboxSoundServer`).
class SilentSoundServer {
public:
    SilentSoundServer();
    ~SilentSoundServer();
    Q_DISABLE_COPY_MOVE(SilentSoundServer)

    /// Whether a connection came, and so waits for an answer now, as the thread that made it does.
    bool wasReached() const { return m_server.hasPendingConnections(); }

private:
    QLocalServer m_server;
    QByteArray m_previous;
};

/// A way to the sandbox's sound server that takes `oneWay` to carry each piece of data, as a server that
/// answers slowly, for the program's new connections while it lives. Lives on the thread that makes it, which
/// has to run its event loop.
class SlowSoundServer {
public:
    explicit SlowSoundServer(std::chrono::milliseconds oneWay);
    ~SlowSoundServer();
    Q_DISABLE_COPY_MOVE(SlowSoundServer)

private:
    struct Piece {
        QElapsedTimer sent;
        QPointer<QLocalSocket> to;
        QByteArray data;
    };

    void carry(QLocalSocket* from, QLocalSocket* to);
    void deliver();

    const std::chrono::milliseconds m_oneWay;
    QLocalServer m_server;
    QList<Piece> m_pieces; ///< in the order in which they came
    QTimer m_delivery;
    QByteArray m_previous;
};

/// The longest time that the event loop of the thread that makes it went without a turn, while it lives.
class LoopPauses {
public:
    LoopPauses();
    std::chrono::milliseconds longest() const { return std::chrono::milliseconds(m_longest); }

private:
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};
