#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace platform {

struct ProcessInfo {
    QString name;       ///< the file name of its executable
    qint64 startMs = 0; ///< since 1970-01-01 UTC
};

/// Describes a living process of this user. Otherwise lastErrorCode() tells why not.
std::optional<ProcessInfo> processInfo(qint64 pid);

/// The ids of this user's living processes whose executable has that file name, in any letter case.
QList<qint64> findProcesses(const QString& name);

/// Those of findProcesses that are of this login session, as far as that decides where their local sockets
/// lie (see runtimeFolder): two sessions of one user may have a runtime folder each.
QList<qint64> findSessionProcesses(const QString& name);

/// Ends a process at once.
bool killProcess(qint64 pid);

/// Starts a program in its own folder, so that it outlives this one and shares no terminal with it, with the
/// environment of `otherProgramsEnvironment` and the open-file limit that this program was started with.
/// Leaves the reason for a failure in errno. Once it returns true, the program runs as the process in
/// `started`, where that is given.
bool startDetached(const QString& program, const QStringList& arguments = {}, qint64* started = nullptr);

/// Sets an environment variable for this program alone, such as the window system that it runs on: the
/// programs that it starts get the value that it was started with, or none.
void setOwnEnvironmentVariable(const char* name, const QByteArray& value);

/// The environment for the programs that this one starts: its own, with what was set for it alone undone.
QProcessEnvironment otherProgramsEnvironment();

/// The running program's file; unlike Qt's, it is known before the application object exists.
QString executablePath();

/// The system's code for the calling thread's last failed call.
int lastErrorCode();

bool isAdministrator();

/// True when the other end of a connected local socket runs as this user.
bool isPeerSameUser(qintptr socketDescriptor);

} // namespace platform
