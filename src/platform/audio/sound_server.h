#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class SoundCancellation;

/// Why sound that plays on the watched output has to be reopened.
enum class OutputChange { Replaced = 0, ServerShutdown = 1, FormatChanged = 2 };

/// A connection to the desktop's sound server (PulseAudio, or PipeWire in its place).
/// Use it from one thread, never the GUI thread: a call can wait for the server for a few seconds, and
/// none longer. A cancellation ends the wait at once.
class SoundServer {
public:
    /// Called on the connection's own thread, and not after the destructor has returned.
    using ChangeHandler = std::function<void(OutputChange)>;

    /// The same names as `QAudioDevice::id`.
    struct DefaultDevices {
        QByteArray output;
        QByteArray input;
    };

    explicit SoundServer(std::shared_ptr<SoundCancellation> cancellation = nullptr);
    ~SoundServer();

    /// Never starts a server.
    bool connect();
    bool isConnected() const;
    QString lastError() const;

    std::optional<DefaultDevices> defaultDevices();

    /// Reports changes from now on, relative to the output that `watchDefaultOutput` last found.
    bool subscribe(ChangeHandler handler);
    /// False when there is no output. Its arrival is then reported as a change.
    bool watchDefaultOutput();

private:
    class Connection;

    const std::unique_ptr<Connection> m_connection;
};

} // namespace platform
