#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// What the application and its watchdog agree on. Each message ends in a zero byte, which no word and no
/// path holds; one that is none of the words is the path of the application's executable. A connection
/// may carry several.
namespace watchdog {

inline constexpr char kProgramName[] = "tarnix_service";
inline constexpr char kControlSocket[] = "Tarnix_Service";

inline constexpr char kCrash[] = "CRASH";
inline constexpr char kHeartbeat[] = "HEARTBEAT";
inline constexpr char kExiting[] = "EXITING"; ///< a quit has begun: nothing is restarted from now on
inline constexpr char kExitNormal[] = "EXIT_NORMAL";
inline constexpr char kExitAcknowledged[] = "ACK_EXIT_NORMAL";

inline constexpr char kRestartArgument[] = "RESTART";
/// Followed by the id of the process that the watchdog is to watch from its start.
inline constexpr char kWatchArgument[] = "--watch";

/// Longer than any path.
inline constexpr qsizetype kMaxMessageSize = 8192;

QByteArray framed(const QByteArray& message);

/// Cuts what a connection brings into messages.
class MessageReader {
public:
    /// False once the connection has brought more than a message can hold, which ends it.
    bool append(const QByteArray& data);
    /// The next whole message, if one has come.
    std::optional<QByteArray> next();

private:
    QByteArray m_pending;
};

/// Where the watchdog leaves word that it stopped restarting the application, which the application's
/// next start shows and removes.
QString restartsStoppedNotePath();

} // namespace watchdog

/// Among this user's processes of this session, whose sockets lie beside this one's, by the file name of the
/// executable in any letter case.
bool isProcessRunning(const QString& executableName);
