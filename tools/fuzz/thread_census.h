#pragma once

#include <QStringList>

/// The threads of the process, counted before a session, so that none that it started may outlive it.
class ThreadCensus {
public:
    ThreadCensus();

    /// Gives the threads that have been joined a moment to be reaped.
    void checkNothingOutlives() const;

private:
    QStringList m_threads;
};
