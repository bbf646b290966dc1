#pragma once

#include <QThread>

#include <stdexcept>

struct FeedbackCanceled : std::runtime_error {
    FeedbackCanceled()
        : std::runtime_error("feedback submit canceled")
    {
    }
};

/// Unwinds a submission whose thread was asked to stop.
inline void throwIfCanceled()
{
    if (QThread::currentThread()->isInterruptionRequested())
        throw FeedbackCanceled();
}
