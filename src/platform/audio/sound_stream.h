#pragma once

#include "platform/audio/sound_failure.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QIODevice;

namespace platform {

class SoundCancellation;

/// An output or an input of the sound server, and what it takes.
struct SoundDevice {
    /// The server converts every format within these ranges.
    bool supports(const QAudioFormat& format) const;

    QByteArray name; ///< the same as `SoundServer::DefaultDevices` gives
    QString description;
    QAudioFormat preferredFormat; ///< the one that the device itself runs at
    int minimumSampleRate = 0;
    int maximumSampleRate = 0;
    int minimumChannelCount = 0;
    int maximumChannelCount = 0;
    QList<QAudioFormat::SampleFormat> supportedSampleFormats;
};

/// One stream of sound to or from the desktop's sound server, over a connection of its own, so that a new
/// stream reaches the server however long it was away. Lives on the thread that creates it; the sound moves
/// on that thread, which needs an event loop, and must not be the GUI thread: a call waits for the server
/// as long as it answers each step within three seconds, and a cancellation ends the wait at once.
/// A stream is opened and started once; open another one after `stop` or `lost`.
class SoundStream : public QObject {
    Q_OBJECT

public:
    enum class Direction { Playback, Capture };

    explicit SoundStream(Direction direction, std::shared_ptr<SoundCancellation> cancellation = nullptr,
                         QObject* parent = nullptr);
    ~SoundStream() override;

    /// Connects to the server and finds the device: the one of that name, or the server's default for the
    /// direction where the name is empty. Never starts a server.
    bool open(const QByteArray& deviceName = {});
    /// Valid after a successful `open`.
    const SoundDevice& device() const;

    /// Playback reads from `io` as the server asks for sound, and again when `io` has more; capture writes
    /// into it what the server has recorded. `io` must outlive the stream or its `stop`. The server holds
    /// `bufferBytes` ahead of playing, or hands over recorded sound in pieces of that size.
    bool start(const QAudioFormat& format, QIODevice* io, qsizetype bufferBytes);
    /// Leaves the server; `lost` does not follow.
    void stop();

    /// From a successful `start` until `stop` or `lost`.
    bool isRunning() const;
    /// Why `open` or `start` failed, or why the stream was lost.
    QString errorString() const;
    SoundFailure failure() const;

signals:
    /// The server or the device went away; the stream has stopped. Emitted once.
    void lost();

private:
    class Connection;

    void move();
    void onLost();

    const std::unique_ptr<Connection> m_connection;
    const Direction m_direction;
    QIODevice* m_io = nullptr;
    bool m_running = false;
};

} // namespace platform
