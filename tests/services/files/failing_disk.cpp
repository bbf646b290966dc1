#include "failing_disk.h"

#include <QFile>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int kNone = -1;
std::atomic<int> failingCall = kNone;
char failingPath[PATH_MAX];

std::string pathOf(int descriptor)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    return size < 0 ? std::string() : std::string(target, size);
}

bool fails(FailingDisk::Call call, const auto& pathOfEntry)
{
    return failingCall.load() == static_cast<int>(call) && pathOfEntry() == failingPath;
}

std::mutex stallMutex;
std::condition_variable stallEnded;
std::string stalledFolder; ///< Guarded by stallMutex; empty while no disk stalls.

void waitWhileStalled(const std::string& path)
{
    std::unique_lock lock(stallMutex);
    stallEnded.wait(lock, [&] { return stalledFolder.empty() || !path.starts_with(stalledFolder + '/'); });
}

} // namespace

StalledDisk::StalledDisk(const QString& folder)
{
    const std::lock_guard lock(stallMutex);
    stalledFolder = QFile::encodeName(folder).toStdString();
}

StalledDisk::~StalledDisk()
{
    {
        const std::lock_guard lock(stallMutex);
        stalledFolder.clear();
    }
    stallEnded.notify_all();
}

FailingDisk::FailingDisk(Call call, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    std::strncpy(failingPath, native.constData(), sizeof failingPath - 1);
    failingCall = static_cast<int>(call);
}

FailingDisk::~FailingDisk()
{
    failingCall = kNone;
}

// These stand in for the C library's functions of the same names, for all of the program.

extern "C" int fsync(int descriptor)
{
    if (fails(FailingDisk::Call::Sync, [&] { return pathOf(descriptor); })) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

extern "C" int fdatasync(int descriptor)
{
    waitWhileStalled(pathOf(descriptor));
    if (fails(FailingDisk::Call::DataSync, [&] { return pathOf(descriptor); })) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, descriptor));
}

extern "C" int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags)
{
    if (fails(FailingDisk::Call::WriteBack, [&] { return pathOf(descriptor); })) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_sync_file_range, descriptor, offset, count, flags));
}

extern "C" int close(int descriptor)
{
    const bool fail = fails(FailingDisk::Call::Close, [&] { return pathOf(descriptor); });
    const int result = static_cast<int>(::syscall(SYS_close, descriptor));
    if (!fail)
        return result;
    errno = EIO;
    return -1;
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept
{
    if (fails(FailingDisk::Call::Remove, [&] { return pathOf(folder) + '/' + name; })) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
}
