#pragma once

#include <QStringList>

/// The threads and descriptors of a process at one moment.
class Census {
public:
    Census() = default;
    explicit Census(qint64 pid);

    int countOver(const Census& earlier) const;
    /// The names of those that `earlier` did not have.
    QStringList namesOver(const Census& earlier) const;

    bool operator==(const Census&) const = default;

private:
    QStringList m_threads;
    QStringList m_descriptors;
};
