#pragma once

#include "binder/binder_proxy.h"

// The device's own logs, for a feedback report. Each call waits for the device, so they are for a
// thread of the caller's own. Failures throw std::runtime_error.

class ICapturedPersistLogFile : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    /// The next bytes, at most `size`. Only an empty answer is the end of the file.
    QByteArray read(int size) const;
};

/// The log files as they were at the moment of the capture.
class ICapturedPersistLog : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    /// Null when no file is left, and when the device does not answer.
    QSharedPointer<ICapturedPersistLogFile> nextFile() const;
};

/// The device service "persistLog".
class IPersistLogService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;

    QSharedPointer<ICapturedPersistLog> capture() const;
};
