#pragma once

#include <QStringList>

/// The threads and descriptors of a process at one moment.
class Census {
public:
    Census() = default;
    explicit Census(qint64 pid);

    struct Growth {
        QStringList threads;
        QStringList descriptors;
        qsizetype size() const { return threads.size() + descriptors.size(); }
    };
    /// Those that `earlier` did not have. They are matched by name, so that fewer of one kind cannot hide
    /// more of another.
    Growth over(const Census& earlier) const;

    qsizetype threads() const { return m_threads.size(); }
    qsizetype descriptors() const { return m_descriptors.size(); }

    bool operator==(const Census&) const = default;

private:
    QStringList m_threads;
    QStringList m_descriptors;
};
