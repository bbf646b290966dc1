#include "core/crash_reports.h"

#include <QDir>

namespace {

QFileInfoList reportsNewestFirst(const QString& folder)
{
    return QDir(folder).entryInfoList({"*.dmp"}, QDir::Files | QDir::Hidden, QDir::Time);
}

} // namespace

void keepCrashReportsBounded(const QString& folder)
{
    int kept = 0;
    qint64 keptBytes = 0;
    for (const QFileInfo& report : reportsNewestFirst(folder)) {
        if (kept < kMaxCrashReports && keptBytes + report.size() <= kMaxCrashReportBytes) {
            ++kept;
            keptBytes += report.size();
        } else {
            QFile::remove(report.filePath());
        }
    }
}

bool hasCrashReportOf(const QString& folder, qint64 pid)
{
    // Named PROGRAM_DATE_TIME_PROCESS_THREAD.dmp.
    const QString process = QString::number(pid);
    for (const QFileInfo& report : reportsNewestFirst(folder)) {
        const QStringList fields = report.completeBaseName().split('_');
        if (fields.size() >= 2 && fields[fields.size() - 2] == process)
            return true;
    }
    return false;
}
