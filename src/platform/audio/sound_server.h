#pragma once

#include "platform/audio/sound_failure.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class SoundCancellation;

/// Why sound that plays on the watched output has to be reopened.
enum class OutputChange { Replaced = 0, ServerShutdown = 1, FormatChanged = 2 };

/// A connection to the desktop's sound server (PulseAudio, or PipeWire in its place).
/// Use it from one thread, never the GUI thread: a call waits for the server as long as it answers each step
/// within a few seconds. A cancellation ends the wait at once.
class SoundServer {
public:
    /// Called on the connection's own thread, and not after the destructor has returned.
    using ChangeHandler = std::function<void(OutputChange)>;

    explicit SoundServer(std::shared_ptr<SoundCancellation> cancellation = nullptr);
    ~SoundServer();

    /// Never starts a server.
    bool connect();
    bool isConnected() const;
    /// Why the last call that failed did.
    SoundFailure failure() const;
    QString errorString() const;

    /// Reports changes from now on, relative to the output that `watchDefaultOutput` last found.
    bool subscribe(ChangeHandler handler);
    /// False when there is no output (`SoundFailure::NoDevice`). Its arrival is then reported as a change.
    bool watchDefaultOutput();
    /// The server's name for the output watched now; empty for none.
    QByteArray watchedOutput() const;

private:
    class Connection;

    const std::unique_ptr<Connection> m_connection;
};

} // namespace platform
