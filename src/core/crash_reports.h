#pragma once

#include <QString>

/// Removes the oldest crash reports in the folder until at most kMaxCrashReports remain, holding at most
/// kMaxCrashReportBytes together.
void keepCrashReportsBounded(const QString& folder);

/// Whether the folder holds a report of a crash of that process.
bool hasCrashReportOf(const QString& folder, qint64 pid);

inline constexpr int kMaxCrashReports = 20;
inline constexpr qint64 kMaxCrashReportBytes = 1024 * 1024;
