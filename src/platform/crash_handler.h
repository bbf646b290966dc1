#pragma once

#include <QString>

namespace platform {

struct CrashReporting {
    QString folder; ///< of the reports; created at the crash, inside a folder that exists by then
    QString programName;
    QString socketPath; ///< a local socket that is told of the crash
    QByteArray message;
};

/// From now on the first fatal signal sends the message and then writes a report, before it ends the
/// process: whatever fails on the way to the report, the message has gone. The report holds the signal,
/// the thread and a backtrace, but no memory contents: those hold keys.
void installCrashHandler(const CrashReporting& reporting);

} // namespace platform
