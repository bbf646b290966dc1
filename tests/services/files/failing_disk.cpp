#include "failing_disk.h"

#include <QFile>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

constexpr int kNone = -1;

/// A call that fails for the paths that match its pattern, or kills the process.
struct Failure {
    std::atomic<int> call = kNone;
    std::atomic<bool> kills = false;
    char pattern[PATH_MAX] = {};
};
constexpr size_t kMostAtOnce = 4;
Failure failures[kMostAtOnce];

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
    for (const Failure& failure : failures) {
        if (failure.call.load() != static_cast<int>(call)
            || ::fnmatch(failure.pattern, pathOfEntry().c_str(), FNM_NOESCAPE) != 0)
            continue;
        if (failure.kills)
            ::kill(::getpid(), SIGKILL);
        return true;
    }
    return false;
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

FailingDisk::FailingDisk(Call call, const QString& path, Effect effect)
{
    const auto free
        = std::ranges::find(failures, kNone, [](const Failure& failure) { return failure.call.load(); });
    if (free == std::end(failures))
        throw std::logic_error("too many failing calls at once");
    m_slot = free - std::begin(failures);
    const QByteArray native = QFile::encodeName(path);
    std::strncpy(free->pattern, native.constData(), sizeof free->pattern - 1);
    free->kills = effect == Effect::Kill;
    free->call = static_cast<int>(call);
}

FailingDisk::~FailingDisk()
{
    failures[m_slot].call = kNone;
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

extern "C" ssize_t pwrite(int descriptor, const void* buffer, size_t count, off_t offset)
{
    if (fails(FailingDisk::Call::Write, [&] { return pathOf(descriptor); })) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_pwrite64, descriptor, buffer, count, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* buffer, size_t count, off_t offset)
{
    return pwrite(descriptor, buffer, count, offset);
}

extern "C" ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset)
{
    if (fails(FailingDisk::Call::Read, [&] { return pathOf(descriptor); })) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_pread64, descriptor, buffer, count, offset);
}

extern "C" ssize_t pread64(int descriptor, void* buffer, size_t count, off_t offset)
{
    return pread(descriptor, buffer, count, offset);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    if (fails(FailingDisk::Call::Rename, [&] { return pathOf(toFolder) + '/' + to; })) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    return renameat2(fromFolder, from, toFolder, to, 0);
}
