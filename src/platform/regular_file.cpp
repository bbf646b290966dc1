#include "platform/regular_file.h"

#include "platform/posix/system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

struct stat statusOf(const FileDescriptor& entry)
{
    struct stat status = {};
    checked([&] { return ::fstat(entry.get(), &status); });
    return status;
}

} // namespace

EntryInfo EntryInfo::of(const FileDescriptor& entry)
{
    const struct stat status = statusOf(entry);
    const bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder && !S_ISREG(status.st_mode))
        throwSystemError(ENOTSUP);

    return {
        .isFolder = isFolder,
        .size = isFolder ? 0 : status.st_size,
        .modifiedTime = status.st_mtim.tv_sec * 1000 + status.st_mtim.tv_nsec / 1'000'000,
        .isReadWrite = ::faccessat(entry.get(), "", R_OK | W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0,
        .identity = status.st_ino,
    };
}

RegularFile::RegularFile(FileDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
    if (const mode_t mode = statusOf(m_descriptor).st_mode; !S_ISREG(mode))
        throwSystemError(S_ISDIR(mode) ? EISDIR : ENOTSUP);
}

qint64 RegularFile::size() const
{
    return statusOf(m_descriptor).st_size;
}

QByteArray RegularFile::readAt(qint64 offset, qint64 maxSize) const
{
    if (offset < 0 || maxSize < 0)
        throwSystemError(EINVAL);
    const qint64 wanted = std::clamp<qint64>(size() - offset, 0, maxSize);
    if (wanted > kMaxReadBytes)
        throwSystemError(EMSGSIZE);

    QByteArray data(wanted, Qt::Uninitialized);
    qint64 filled = 0;
    qint64 count = 0;
    do {
        count = checked([&] {
            return ::pread(m_descriptor.get(), data.data() + filled, wanted - filled, offset + filled);
        });
        filled += count;
    } while (count > 0 && filled < wanted);
    data.truncate(filled);
    return data;
}

void RegularFile::writeAt(qint64 offset, QByteArrayView data)
{
    if (offset < 0)
        throwSystemError(EINVAL);
    while (!data.isEmpty()) {
        const qint64 count
            = checked([&] { return ::pwrite(m_descriptor.get(), data.data(), data.size(), offset); });
        if (count == 0)
            throwSystemError(EIO);
        data = data.sliced(count);
        offset += count;
    }
}

void RegularFile::resize(qint64 size)
{
    checked([&] { return ::ftruncate(m_descriptor.get(), size); });
}

void RegularFile::writeBack(qint64 settled, qint64 end)
{
    // An error is thrown rather than left for the sync: once seen here, the sync would not see it.
    if (settled > 0)
        checked(
            [&] { return ::sync_file_range(m_descriptor.get(), 0, settled, SYNC_FILE_RANGE_WAIT_BEFORE); });
    if (end > 0)
        checked([&] { return ::sync_file_range(m_descriptor.get(), 0, end, SYNC_FILE_RANGE_WRITE); });
}

void RegularFile::sync()
{
    checked([&] { return ::fsync(m_descriptor.get()); });
}

std::future<void> RegularFile::syncInBackground() const
{
    // Each holds a thread for as long as the disk takes, and files can be many.
    static std::atomic<int> running = 0;
    if (running.fetch_add(1) >= kMostSyncsInBackground) {
        --running;
        return {};
    }
    struct Ended {
        ~Ended() { --running; }
    };
    try {
        FileDescriptor own(checked([&] { return ::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0); }));
        // The descriptor closes as the sync returns, and not only once somebody takes the result.
        return std::async(std::launch::async, [own = std::move(own)]() mutable {
            const Ended ended;
            const FileDescriptor descriptor = std::move(own);
            checked([&] { return ::fdatasync(descriptor.get()); });
        });
    } catch (...) {
        --running;
        throw;
    }
}

void RegularFile::syncAndClose()
{
    sync();
    m_descriptor.close();
}

} // namespace platform
