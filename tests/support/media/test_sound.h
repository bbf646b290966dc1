#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>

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
    /// Returns once the server no longer answers.
    SoundServerOutage();
    /// Ends the outage if `end` did not.
    ~SoundServerOutage();
    Q_DISABLE_COPY_MOVE(SoundServerOutage)

    /// Starts the server again with the command that the sandbox gave it, and returns once its outputs are
    /// back and the defaults are those of the sandbox.
    void end();

private:
    QStringList m_command;
};

/// Sounds a tone in the room that the sandbox's microphone hears, while it lives.
class RoomTone {
public:
    explicit RoomTone(int frequency);
    ~RoomTone();

private:
    QProcess m_player;
};
