#pragma once

#include <QString>

/// What the application and its watchdog agree on. Each message travels on a connection of its own;
/// one that is none of these is the path of the application's executable.
namespace watchdog {

inline constexpr char kProgramName[] = "tarnix_service";
inline constexpr char kControlSocket[] = "Tarnix_Service";

inline constexpr char kCrash[] = "CRASH";
inline constexpr char kHeartbeat[] = "HEARTBEAT";
inline constexpr char kExitNormal[] = "EXIT_NORMAL";
inline constexpr char kExitAcknowledged[] = "ACK_EXIT_NORMAL";

inline constexpr char kRestartArgument[] = "RESTART";

} // namespace watchdog

/// Says which process the application is, so that the watchdog ends no other by mistake.
struct PidFileInfo {
    qint64 pid = 0;
    QString name;
    qint64 start = 0; ///< milliseconds since 1970-01-01 UTC

    QByteArray toText() const;
    /// What is missing or malformed stays 0 or empty.
    static PidFileInfo fromText(const QByteArray& text);
};

/// Beside the application, or in the runtime folder where the application's is read-only.
QString pidFilePath(const QString& applicationPath);

/// Among this user's processes of this session, whose sockets lie beside this one's, by the file name of the
/// executable in any letter case.
bool isProcessRunning(const QString& executableName);
