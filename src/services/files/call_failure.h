#pragma once

#include "binder/vbinder.h"

#include <QDebug>

/// Marks the running device call failed, once the log line that says why is complete:
///
///     return failCall(qWarning() << "no file:" << id);
///
/// It converts to an empty value of any result type; a failed call's result is never sent.
struct FailedCall {
    template <typename Result>
    operator Result() const
    {
        return {};
    }
};

inline FailedCall failCall(const QDebug& /*reason*/)
{
    VBinder::setCallFailed();
    return {};
}
