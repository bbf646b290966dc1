#pragma once

#include <QStringList>

/// Collects the Qt messages of all threads while it lives, and still prints them. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    Q_DISABLE_COPY_MOVE(LogCapture)

    QStringList lines() const;
    QString text() const { return lines().join('\n'); }
    qsizetype count(const QString& fragment) const { return lines().filter(fragment).size(); }
    bool contains(const QString& fragment) const { return count(fragment) > 0; }
    void clear();
};
