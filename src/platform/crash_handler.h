#pragma once

#include <QString>

namespace platform {

struct CrashReporting {
    QString folder; ///< of the reports; created at the crash, inside a folder that exists by then
    QString programName;
    QString socketPath; ///< a local socket that is told of the crash
    QByteArray message; ///< sent as it stands, zero bytes included
};

/// From now on the first fatal signal sends the message and then writes a report, before it ends the
/// process: whatever fails on the way to the report, the message has gone. The report holds the signal,
/// the thread, the fault address, the instruction and stack pointers and the return address from the
/// signal's context, then the frames one by one, but no memory contents: those hold keys. Where the report
/// cannot be written whole, there is none.
void installCrashHandler(const CrashReporting& reporting);

} // namespace platform
