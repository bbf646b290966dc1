/*
 * Counts reports by key and lets through those under the limit. The counts last as long as the
 * process and are separate for the two tables, so a key used in both is limited in each on its
 * own.
 */
#include "media/repeated_log.h"

#include "media/ffmpeg.h"

#include <QDebug>

RepeatedLog& RepeatedLog::decoder()
{
    static RepeatedLog log;
    return log;
}

RepeatedLog& RepeatedLog::player()
{
    static RepeatedLog log;
    return log;
}

bool RepeatedLog::shouldLogRepeated(const QString& key, int limit, bool* limitReachedNow)
{
    const QMutexLocker lock(&m_mutex);
    // With a limit of 3, counts 0 to 2 are logged, 3 brings the suppression line, and from 4 on
    // nothing is written.
    const qint64 count = m_counts[key]++;
    if (limitReachedNow)
        *limitReachedNow = count == limit;
    return count < limit;
}

void RepeatedLog::report(const QString& key, int limit, const QString& message, const QString& summary)
{
    bool limitReached = false;
    if (shouldLogRepeated(key, limit, &limitReached))
        qInfo().noquote() << message;
    else if (limitReached)
        qInfo().noquote() << "suppress repeated log:" << (summary.isEmpty() ? message : summary);
}

void RepeatedLog::reportCode(const QString& key, int limit, const QString& message, int code,
                             const QString& summary, const QString& detail)
{
    const QString number = QString::number(code);
    report(key + '.' + number, limit,
           QString("%1: %2 rawCode %3 %4").arg(message, avErrorString(code), number, detail).trimmed(),
           QString("%1 rawCode %2").arg(summary.isEmpty() ? message : summary, number));
}
