/*
 * Reads, writes, locks and syncs regular files through owned descriptors, turning failed system
 * calls into std::system_error. Every change goes through changing(), which notes that the object
 * holds writes and marks the file as lost when a call fails. Losses are kept by file identity
 * rather than by object, so sync() can fail for a write that went wrong through another
 * descriptor. Background syncs announce their start and end to the same record, and sync() waits
 * for them before it runs its own fsync and checks that record.
 */
#include "platform/regular_file.h"

#include "platform/posix/system_error.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

struct statx statusOf(int folder, const char* path, int flags)
{
    struct statx status = {};
    checked([&] { return ::statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &status); });
    return status;
}

// The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a rename or removal of
// the file does not matter.
struct statx statusOf(const FileDescriptor& entry)
{
    return statusOf(entry.get(), "", AT_EMPTY_PATH);
}

// Inode numbers are used again after a deletion, so the birth time tells a new file from an old
// one. It is 0 where the file system reports none; 2 s and 5 ns give 2'000'000'005.
FileIdentity identityOf(const struct statx& status)
{
    const bool hasBirth = (status.stx_mask & STATX_BTIME) != 0;
    return {
        .device = makedev(status.stx_dev_major, status.stx_dev_minor),
        .inode = status.stx_ino,
        .birthNanoseconds
        = hasBirth ? qint64(status.stx_btime.tv_sec) * 1'000'000'000 + status.stx_btime.tv_nsec : 0,
    };
}

// Takes folders and regular files and throws ENOTSUP for anything else, such as a FIFO or device.
// Times become milliseconds: 3 s and 250'000'000 ns give 3250.
EntryInfo fromStatus(const struct statx& status)
{
    const bool isFolder = S_ISDIR(status.stx_mode);
    if (!isFolder && !S_ISREG(status.stx_mode))
        throwSystemError(ENOTSUP);

    return {
        .isFolder = isFolder,
        .size = isFolder ? 0 : qint64(status.stx_size),
        .modifiedTime = qint64(status.stx_mtime.tv_sec) * 1000 + status.stx_mtime.tv_nsec / 1'000'000,
        .identity = identityOf(status),
    };
}

[[noreturn]] void throwLost()
{
    throw std::system_error(EIO, std::generic_category(), "an earlier write to the file was lost");
}

} // namespace

EntryInfo EntryInfo::of(const FileDescriptor& entry)
{
    EntryInfo info = fromStatus(statusOf(entry));
    // AT_EACCESS checks with the effective user, as an open would. A refusal gives false instead
    // of an exception.
    info.isReadWrite = ::faccessat(entry.get(), "", R_OK | W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0;
    return info;
}

EntryInfo EntryInfo::ofPath(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    EntryInfo info = fromStatus(statusOf(AT_FDCWD, native.constData(), 0));
    info.isReadWrite = ::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    return info;
}

RegularFile::RegularFile(FileDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
    const struct statx status = statusOf(m_descriptor);
    if (const mode_t mode = status.stx_mode; !S_ISREG(mode))
        throwSystemError(S_ISDIR(mode) ? EISDIR : ENOTSUP);
    m_identity = identityOf(status);
}

RegularFile RegularFile::openForReading(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO would hang before it could be refused.
    return RegularFile(FileDescriptor(
        checked([&] { return ::open(native, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); })));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_descriptor(std::move(other.m_descriptor))
    , m_identity(other.m_identity)
    , m_holdsWrites(std::exchange(other.m_holdsWrites, false))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Must come before m_identity is replaced, as a loss found while closing is marked under the
    // old file's identity.
    closeRecordingLoss();
    m_descriptor = std::move(other.m_descriptor);
    m_identity = other.m_identity;
    m_holdsWrites = std::exchange(other.m_holdsWrites, false);
    return *this;
}

RegularFile::~RegularFile()
{
    closeRecordingLoss();
}

void RegularFile::closeRecordingLoss() noexcept
{
    try {
        close();
    } catch (const std::system_error&) {
        // close() has marked the loss, which every later sync of the file hears of.
    }
}

auto RegularFile::changing(auto call)
{
    // Set before the call, since a call that fails may already have changed part of the file.
    m_holdsWrites = true;
    try {
        return call();
    } catch (const std::system_error&) {
        losses::markLost(m_identity);
        throw;
    }
}

qint64 RegularFile::size() const
{
    return qint64(statusOf(m_descriptor).stx_size);
}

void RegularFile::requireKept() const
{
    if (losses::isLost(m_identity))
        throwLost();
}

QByteArray RegularFile::readAt(qint64 offset, qint64 maxSize) const
{
    if (offset < 0 || maxSize < 0)
        throwSystemError(EINVAL);
    // With 100 bytes in the file, offset 90 and maxSize 50 give 10; offset 150 gives 0, so reading
    // past the end returns empty data. The limit below applies to this result, not to maxSize.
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
    // The file may have shrunk since its size was taken; the bytes that were never filled are
    // uninitialised and must go.
    data.truncate(filled);
    return data;
}

void RegularFile::writeAt(qint64 offset, QByteArrayView data)
{
    // Refused outside changing(), so that a bad argument is not recorded as a loss.
    if (offset < 0)
        throwSystemError(EINVAL);
    changing([&] {
        while (!data.isEmpty()) {
            const qint64 count
                = checked([&] { return ::pwrite(m_descriptor.get(), data.data(), data.size(), offset); });
            if (count == 0)
                throwSystemError(EIO);
            // A write may be short: if 4 of 10 bytes at offset 100 are taken, the next round
            // writes 6 at 104.
            data = data.sliced(count);
            offset += count;
        }
    });
}

void RegularFile::resize(qint64 size)
{
    changing([&] { checked([&] { return ::ftruncate(m_descriptor.get(), size); }); });
}

void RegularFile::writeBack(qint64 settled, qint64 end)
{
    // An error is thrown rather than left for the sync: once seen here, the sync would not see it.
    changing([&] {
        // Waits for write-out already under way below `settled`, then starts it for what is dirty
        // below `end`. Both guards matter: to sync_file_range a length of 0 means up to the end of
        // the file. Neither call makes the data durable, which still takes a sync.
        if (settled > 0)
            checked([&] {
                return ::sync_file_range(m_descriptor.get(), 0, settled, SYNC_FILE_RANGE_WAIT_BEFORE);
            });
        if (end > 0)
            checked([&] { return ::sync_file_range(m_descriptor.get(), 0, end, SYNC_FILE_RANGE_WRITE); });
    });
}

void RegularFile::sync()
{
    // A sync on its way may hear of a loss that this one would not hear of again.
    losses::awaitSyncs(m_identity);
    changing([&] { checked([&] { return ::fsync(m_descriptor.get()); }); });
    // A successful fsync is not enough, as an earlier error may have been reported elsewhere
    // already.
    requireKept();
}

// Returns a future without a state when too many syncs are running, so the caller must test
// valid() before using it. Otherwise the future carries the error, and destroying it waits for the
// sync to end.
std::future<void> RegularFile::syncInBackground(std::function<void(const FileIdentity&)> onLoss) const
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
        // The thread gets its own duplicate, so this object may be closed or destroyed meanwhile.
        FileDescriptor own(checked([&] { return ::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0); }));
        // Announced before the thread exists, so that a sync() called right afterwards already
        // waits for it.
        losses::beginSync(m_identity);
        try {
            // The descriptor closes as the sync returns, and not only once somebody takes the result.
            return std::async(std::launch::async, [own = std::move(own), identity = m_identity,
                                                   onLoss = std::move(onLoss)]() mutable {
                // Declared before the descriptor and so destroyed after it: the place is freed
                // only once the descriptor is gone, on return and on throw alike.
                const Ended ended;
                FileDescriptor descriptor = std::move(own);
                int result = 0;
                do
                    result = ::fdatasync(descriptor.get());
                while (result != 0 && errno == EINTR);
                int error = errno;
                // Its close, too, may be the first to hear of a lost write.
                try {
                    descriptor.close();
                } catch (const std::system_error& closing) {
                    if (result == 0)
                        error = closing.code().value();
                    result = -1;
                }
                // Comes before the callback and the throw, so those waiting in sync() are not held
                // up by onLoss, which runs on this thread.
                losses::endSync(identity, result != 0);
                if (result == 0)
                    return;
                if (onLoss)
                    onLoss(identity);
                throwSystemError(error);
            });
        } catch (...) {
            // The thread did not start, so the announced sync is ended here without a loss, and
            // the count is lowered below instead of by Ended.
            losses::endSync(m_identity, false);
            throw;
        }
    } catch (...) {
        --running;
        throw;
    }
}

// A flock lock belongs to the open file description, which the duplicate shares with m_descriptor.
// A second call on this object therefore succeeds too, while a file opened separately is refused
// with nullopt, even within this process.
std::optional<FileDescriptor> RegularFile::tryLock() const
{
    FileDescriptor holder(checked([&] { return ::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0); }));
    if (::flock(holder.get(), LOCK_EX | LOCK_NB) == 0)
        return holder;
    if (errno != EWOULDBLOCK)
        throwSystemError(errno);
    return std::nullopt;
}

void RegularFile::close()
{
    if (!m_descriptor)
        return;
    // The flag is cleared before closing, so a loss is reported once. Without writes there is
    // nothing to lose, and the descriptor is simply dropped.
    if (!std::exchange(m_holdsWrites, false)) {
        m_descriptor.reset();
        return;
    }
    try {
        m_descriptor.close();
    } catch (const std::system_error&) {
        losses::markLost(m_identity);
        throw;
    }
}

void RegularFile::syncAndClose()
{
    // If this throws, the file stays open and the destructor closes it.
    sync();
    close();
}

} // namespace platform
