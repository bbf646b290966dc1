/*
 * Follows another process through a pidfd, which becomes readable when that process ends; a
 * notifier turns this into one signal, while polling and killing use the same descriptor directly.
 * Beside it stand two lookups, from a socket to its peer's id and from an id to its executable.
 */
#include "platform/watched_process.h"

#include "platform/process.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

WatchedProcess::WatchedProcess(qint64 pid, FileDescriptor descriptor, QObject* parent)
    : QObject(parent)
    , m_pid(pid)
    , m_descriptor(std::move(descriptor))
    , m_notifier(new QSocketNotifier(m_descriptor.get(), QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        m_notifier->setEnabled(false); // it stays readable for good
        emit ended();
    });
}

WatchedProcess::~WatchedProcess() = default;

std::unique_ptr<WatchedProcess> WatchedProcess::watch(qint64 pid, QObject* parent)
{
    if (pid <= 0) {
        errno = ESRCH;
        return nullptr;
    }
    FileDescriptor descriptor(int(::syscall(SYS_pidfd_open, pid_t(pid), 0)));
    if (!descriptor)
        return nullptr;
    return std::unique_ptr<WatchedProcess>(new WatchedProcess(pid, std::move(descriptor), parent));
}

bool WatchedProcess::hasEnded() const
{
    pollfd ending{.fd = m_descriptor.get(), .events = POLLIN, .revents = 0};
    // With a timeout of 0 this only looks: 1 means ended, 0 still running, and a failed poll (-1)
    // counts as not ended.
    return ::poll(&ending, 1, 0) > 0;
}

void WatchedProcess::kill() const
{
    ::syscall(SYS_pidfd_send_signal, m_descriptor.get(), SIGKILL, nullptr, 0);
}

qint64 peerProcess(qintptr socketDescriptor)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    // 0 stands for failure, an id that `watch` refuses.
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
}

QString executableOfProcess(qint64 pid)
{
    if (!processInfo(pid))
        return {};
    QString path = QFile::symLinkTarget(QString("/proc/%1/exe").arg(pid));
    // Linux adds this mark once the running file has been removed or replaced: "/opt/a (deleted)"
    // becomes "/opt/a".
    if (const QLatin1String replacedMark(" (deleted)"); path.endsWith(replacedMark))
        path.chop(replacedMark.size());
    return path;
}

} // namespace platform
