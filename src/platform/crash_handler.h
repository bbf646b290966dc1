#pragma once

#include <QString>

namespace platform {

struct CrashReporting {
    QString folder; ///< of the reports; created at the crash, inside a folder that exists by then
    QString programName;
    QString socketPath; ///< a local socket that is told of the crash
    QByteArray message;
};

/// From now on the first fatal signal writes a report and sends the message, before it ends the process.
/// The report holds the signal, the thread and a backtrace, but no memory contents: those hold keys.
void installCrashHandler(const CrashReporting& reporting);

} // namespace platform
