#pragma once

#include "platform/posix/file_descriptor.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace platform {

/// Another process, of any parent, that this one follows until it ends, by a descriptor that names that
/// process alone: no process that gets its id later is mistaken for it. Needs Linux 5.3; older kernels
/// watch nothing, and `watch` fails there with ENOSYS. Thread of the event loop that it lives in.
class WatchedProcess : public QObject {
    Q_OBJECT

public:
    /// Null, with the reason in errno, where the process has ended already (ESRCH) or cannot be watched.
    static std::unique_ptr<WatchedProcess> watch(qint64 pid, QObject* parent = nullptr);
    ~WatchedProcess() override;

    qint64 pid() const { return m_pid; }
    bool hasEnded() const;
    /// Ends it at once; nothing happens once it has ended.
    void kill() const;

signals:
    /// Once, from the event loop, when the process has ended, however it ended.
    void ended();

private:
    WatchedProcess(qint64 pid, FileDescriptor descriptor, QObject* parent);

    const qint64 m_pid;
    const FileDescriptor m_descriptor;
    QSocketNotifier* m_notifier; // a child
};

/// The process at the other end of a connected local socket, as it was when it connected.
qint64 peerProcess(qintptr socketDescriptor);

/// The executable file of a living process of this user; empty where there is none.
QString executableOfProcess(qint64 pid);

} // namespace platform
