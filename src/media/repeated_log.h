#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

/// Keeps a failure that recurs with every frame from flooding the log: each key is reported in full
/// `limit` times, then once as suppressed, then never again. Thread-safe.
class RepeatedLog {
public:
    /// The process-wide table of the decoders and recorders.
    static RepeatedLog& decoder();
    /// The process-wide table of the player widgets.
    static RepeatedLog& player();

    /// Counts one occurrence. `limitReachedNow` is set for the first one that is no longer to be logged.
    bool shouldLogRepeated(const QString& key, int limit, bool* limitReachedNow = nullptr);

    /// `summary` names the message in the suppression line, where it is not the message itself.
    void report(const QString& key, int limit, const QString& message, const QString& summary = {});

    /// Reports an FFmpeg result. Each code is counted on its own.
    void reportCode(const QString& key, int limit, const QString& message, int code,
                    const QString& summary = {}, const QString& detail = {});

private:
    QMutex m_mutex;
    QHash<QString, qint64> m_counts;
};
