/*
 * Makes, records and recognises test tones, and disturbs the sandbox's sound server. Tones are
 * 32-bit float samples, and toneLevel tells how strongly a frequency sounds in them. The outage
 * and freeze classes act on the server process named in the sandbox's pid file, while the silent
 * and slow servers put a socket of their own in PULSE_SERVER and restore the variable when they
 * go.
 */
#include "support/media/test_sound.h"

#include "support/run.h"
#include "support/wait.h"

#include <QFile>
#include <QLocalSocket>

#include <complex>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr double kAmplitude = 0.5;
constexpr qsizetype kAdtsHeaderSize = 7;

QString soundServerPidFile()
{
    return qEnvironmentVariable("TARNIX_SANDBOX") + "/sound-server.pid";
}

QByteArray soundServerPid()
{
    QFile pidFile(soundServerPidFile());
    const QByteArray pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed() : QByteArray();
    // A pid file can outlive its process, so the process itself is looked for as well.
    if (pid.isEmpty() || !QFile::exists("/proc/" + pid))
        qFatal("the sandbox has no sound server");
    return pid;
}

bool soundServerAnswers()
{
    return run("pactl", {"info"}).succeeded();
}

double phase(double frequency, qsizetype sample, int sampleRate)
{
    return 2 * std::numbers::pi * frequency * double(sample) / sampleRate;
}

} // namespace

QByteArray tone(double frequency, double seconds, int sampleRate)
{
    std::vector<float> samples(size_t(seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(kAmplitude * std::sin(phase(frequency, qsizetype(i), sampleRate)));
    return {reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float))};
}

// Correlates the last tenth of a second with a rotating unit vector. A tone of amplitude A at this
// frequency adds up to about A / 2 per sample whatever its phase, so doubling the mean gives A;
// other frequencies largely cancel out. At 44100 Hz that takes 4410 samples, in which 440 Hz
// completes 44 whole turns.
double toneLevel(QByteArrayView samples, double frequency, int sampleRate)
{
    const std::span all(reinterpret_cast<const float*>(samples.data()), samples.size() / sizeof(float));
    const size_t count = sampleRate / 10;
    // Too little sound to judge counts as silence.
    if (all.size() < count)
        return 0;
    std::complex<double> sum;
    for (size_t i = 0; i < count; ++i)
        sum += double(all.last(count)[i]) * std::polar(1.0, phase(frequency, qsizetype(i), sampleRate));
    return 2 * std::abs(sum) / double(count);
}

QList<QByteArray> aacTone(int frequency, double seconds, int sampleRate)
{
    // The command is split at each space, so no argument in it may contain one.
    const QString command = QString("-v error -f f32le -ar %1 -i - -ac 2 -c:a aac -f adts -").arg(sampleRate);
    QByteArray stream = run("ffmpeg", command.split(' '), tone(frequency, seconds, sampleRate)).output;

    QList<QByteArray> frames;
    while (stream.size() >= kAdtsHeaderSize) {
        // The frame length is 13 bits, header included, spread over three bytes: 2 bits, then 8,
        // then 3. Bytes 0x80, 0x2E and 0x7F give 0 | 46 << 3 | 3 = 371.
        const int length = (stream[3] & 3) << 11 | uchar(stream[4]) << 3 | uchar(stream[5]) >> 5;
        frames.append(stream.left(length));
        stream.remove(0, length);
    }
    return frames;
}

QByteArray decodeAac(const QByteArray& adts)
{
    return run("ffmpeg", QString("-v error -f aac -i - -ac 1 -ar 44100 -f f32le -").split(' '), adts).output;
}

SinkListener::SinkListener(const QString& sink)
{
    // PipeWire moves a stream that listens to the default output to the next default, unless told not to.
    m_recorder.start("parec", {"--device=" + sink + ".monitor", "--property=node.dont-reconnect=true",
                               "--format=float32le", "--rate=44100", "--channels=1", "--latency-msec=30"});
}

SinkListener::~SinkListener()
{
    m_recorder.kill();
    m_recorder.waitForFinished();
}

bool SinkListener::hears(double frequency)
{
    // Output arrives in pieces, so it is collected across calls, while toneLevel looks only at the
    // newest tenth of a second. A tone counts from a quarter of the test amplitude, 0.125.
    m_samples += m_recorder.readAllStandardOutput();
    return toneLevel(m_samples, frequency) > kAmplitude / 4;
}

// The command line is read before the kill, because /proc forgets it with the process, and end()
// needs it to start the same server again.
SoundServerOutage::SoundServerOutage(Way way)
{
    const QByteArray pid = soundServerPid();
    QFile commandLine("/proc/" + pid + "/cmdline");
    if (!commandLine.open(QIODevice::ReadOnly))
        qFatal("the sandbox has no sound server");
    // Each word in cmdline ends with a zero byte, so "a\0b\0" splits into "a", "b" and an empty
    // word, which is removed below.
    for (const QByteArray& word : commandLine.readAll().split('\0'))
        m_command.append(QString::fromLocal8Bit(word));
    m_command.removeLast(); // after the last terminator

    // Without an option, kill sends SIGTERM, which lets the server shut down in order; SIGKILL
    // does not.
    run("kill", way == Way::Killed ? QStringList{"-KILL", pid} : QStringList{pid});
    if (!waitUntil([] { return !soundServerAnswers(); }))
        qFatal("the sound server did not stop");
}

SoundServerOutage::~SoundServerOutage()
{
    end();
}

void SoundServerOutage::end()
{
    // The command is emptied on the first run, so the destructor does nothing after a test has
    // called end() itself.
    if (m_command.isEmpty())
        return;
    QProcess server;
    server.setProgram(m_command.takeFirst());
    server.setArguments(std::exchange(m_command, {}));
    const QString log = qEnvironmentVariable("TARNIX_SANDBOX") + "/restarted-sound-server.log";
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(log, QIODevice::Append);
    server.setStandardErrorFile(log, QIODevice::Append);
    qint64 pid = 0;
    // Detached, because the server must outlive this QProcess, whose destructor would kill an
    // attached child.
    if (!server.startDetached(&pid))
        qFatal("cannot start the sound server again");
    // Later outages and freezes find the server through this file, so it must name the new
    // process.
    QFile pidFile(soundServerPidFile());
    if (pidFile.open(QIODevice::WriteOnly))
        pidFile.write(QByteArray::number(pid));

    // Chooses the default devices again, and doubles as the check that the server is back: both
    // commands fail until it answers.
    const auto restored = [] {
        return run("pactl", {"set-default-sink", "speakers"}).succeeded()
               && run("pactl", {"set-default-source", "microphone"}).succeeded();
    };
    if (!waitUntil(restored))
        qFatal("the sound server did not come back");
}

SoundServerFreeze::SoundServerFreeze()
    : m_pid(soundServerPid())
{
    // A stopped process keeps its sockets open but answers nothing, so programs see a server that
    // hangs rather than one that is gone.
    if (!run("kill", {"-STOP", m_pid}).succeeded())
        qFatal("cannot stop the sound server");
}

SoundServerFreeze::~SoundServerFreeze()
{
    thaw();
}

void SoundServerFreeze::thaw()
{
    // Taking the pid out makes a second call, such as the destructor's, do nothing. A server that
    // has ended in the meantime is no error either.
    const QByteArray pid = std::exchange(m_pid, {});
    if (!pid.isEmpty() && QFile::exists("/proc/" + pid) && !run("kill", {"-CONT", pid}).succeeded())
        qFatal("cannot thaw the sound server");
}

// FFmpeg's sine source gives an eighth of full scale, which volume=4 raises to a half.
RoomTone::RoomTone(int frequency)
{
    // At half of full scale, in real time, to the server's "room" sink.
    m_player.start("ffmpeg", {"-v", "error", "-re", "-f", "lavfi", "-i",
                              QString("sine=frequency=%1:sample_rate=44100").arg(frequency), "-af",
                              "volume=4", "-f", "pulse", "-device", "room", "room tone"});
}

RoomTone::~RoomTone()
{
    m_player.kill();
    m_player.waitForFinished();
}

QString sandboxSoundServer()
{
    return "unix:" + qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native";
}

void tellSoundServer(const QByteArray& command)
{
    const QString path = qEnvironmentVariable("TARNIX_SANDBOX") + "/sound-server-commands";
    QLocalSocket commands;
    commands.connectToServer(path);
    if (!commands.waitForConnected()) {
        // Nobody listens at the path until the module is loaded, so the first command loads it and
        // later ones connect directly. A restarted server gets it again in the same way.
        const RunResult loaded = run("pactl", {"--server=" + sandboxSoundServer(), "load-module",
                                               "module-cli-protocol-unix", "socket=" + path});
        if (!loaded.succeeded())
            qFatal("the sound server takes no commands: %s", loaded.errors.constData());
        commands.connectToServer(path);
    }
    // No "exit": it would end the server.
    if (!commands.waitForConnected() || commands.write(command + '\n') < 0 || !commands.waitForBytesWritten())
        qFatal("cannot tell the sound server \"%s\"", command.constData());
    commands.disconnectFromServer();
}

SilentSoundServer::SilentSoundServer()
    : m_previous(qgetenv("PULSE_SERVER"))
{
    const QString path = qEnvironmentVariable("TARNIX_SANDBOX") + "/silent-sound-server";
    // A socket file left by an earlier run would make listen() fail.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        qFatal("cannot listen at %s", qPrintable(path));
    // Its connections are left unread and unanswered until it goes.
    qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
}

SilentSoundServer::~SilentSoundServer()
{
    qputenv("PULSE_SERVER", m_previous);
}

// Relays between programs and the real server, holding each piece of data back for `oneWay` in
// either direction, so a question and its answer take at least twice that. Only connections opened
// while PULSE_SERVER names this socket are slowed.
SlowSoundServer::SlowSoundServer(std::chrono::milliseconds oneWay)
    : m_oneWay(oneWay)
    , m_previous(qgetenv("PULSE_SERVER"))
{
    const QString path = qEnvironmentVariable("TARNIX_SANDBOX") + "/slow-sound-server";
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        qFatal("cannot listen at %s", qPrintable(path));
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        while (QLocalSocket* program = m_server.nextPendingConnection()) {
            // As a child of the program's socket, the server's side is deleted together with it.
            auto* server = new QLocalSocket(program);
            server->connectToServer(sandboxSoundServer().mid(QStringLiteral("unix:").size()));
            QObject::connect(program, &QLocalSocket::readyRead, program,
                             [=, this] { carry(program, server); });
            QObject::connect(server, &QLocalSocket::readyRead, program,
                             [=, this] { carry(server, program); });
            QObject::connect(program, &QLocalSocket::disconnected, program, &QObject::deleteLater);
            // When the server hangs up, the program is cut off too, and its own disconnection then
            // deletes the pair.
            QObject::connect(server, &QLocalSocket::disconnected, program,
                             &QLocalSocket::disconnectFromServer);
        }
    });
    // The queue is looked at every 10 ms, so a piece can arrive about that much later than its
    // delay asks for.
    m_delivery.setInterval(10);
    m_delivery.callOnTimeout([this] { deliver(); });
    m_delivery.start();
    qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
}

SlowSoundServer::~SlowSoundServer()
{
    qputenv("PULSE_SERVER", m_previous);
}

void SlowSoundServer::carry(QLocalSocket* from, QLocalSocket* to)
{
    Piece piece{{}, to, from->readAll()};
    // The clock starts when the piece is read, so the delay counts from its arrival here.
    piece.sent.start();
    m_pieces.append(std::move(piece));
}

void SlowSoundServer::deliver()
{
    // Pieces queue in order of arrival and share one delay, so when the first is not due, none
    // behind it is. Taking them from the front also keeps each stream's bytes in order.
    while (!m_pieces.isEmpty() && m_pieces.first().sent.hasExpired(m_oneWay.count())) {
        const Piece piece = m_pieces.takeFirst();
        if (piece.to)
            piece.to->write(piece.data);
    }
}

LoopPauses::LoopPauses()
{
    m_ticks.setInterval(10);
    // restart() returns the milliseconds since the previous tick. A free event loop gives about
    // 10, while one blocked for 200 ms ticks late and leaves a value of around 200 as the longest.
    m_ticks.callOnTimeout([this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
    m_ticks.start();
    // Timeouts come only from the event loop, so the clock is running before the first tick reads
    // it.
    m_sinceTick.start();
}
