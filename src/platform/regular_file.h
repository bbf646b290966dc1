#pragma once

#include "platform/file_losses.h"
#include "platform/posix/file_descriptor.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <future>
#include <optional>

namespace platform {

struct EntryInfo {
    bool isFolder = false;
    qint64 size = 0;         ///< 0 for a folder.
    qint64 modifiedTime = 0; ///< Milliseconds since 1970.
    bool isReadWrite = false;
    FileIdentity identity;

    /// Throws std::system_error for anything but a regular file or a folder.
    static EntryInfo of(const FileDescriptor& entry);
    /// Of what a path of the host leads to, following links. Throws as of() does.
    static EntryInfo ofPath(const QString& path);
};

/// An open regular file, without buffers or a position. Every failure throws std::system_error.
///
/// A failed write, sync or close marks the file lost (file_losses.h), and every later sync of it fails,
/// through any descriptor, until the loss is given up. A file that has been written to is closed with the
/// result checked, also by the destructor, which can only record a failure as a loss.
class RegularFile {
public:
    /// More is refused rather than cut short, because a short read means the end of the file.
    static constexpr qint64 kMaxReadBytes = 16 << 20;

    explicit RegularFile(FileDescriptor descriptor);
    /// Opens a path of the host, following links, for reading.
    static RegularFile openForReading(const QString& path);
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    ~RegularFile();

    EntryInfo info() const { return EntryInfo::of(m_descriptor); }
    const FileIdentity& identity() const { return m_identity; }
    qint64 size() const;

    /// Fewer than `maxSize` bytes only at the end of the file. Allocates no more than the file holds.
    QByteArray readAt(qint64 offset, qint64 maxSize) const;
    /// Writes all of `data`.
    void writeAt(qint64 offset, QByteArrayView data);
    void resize(qint64 size);
    /// Has the disk start on what was written before `end`, and waits for what was written before
    /// `settled`, so that a later sync has little left to wait for. Not a sync: it vouches for nothing.
    void writeBack(qint64 settled, qint64 end);
    /// Returns when the content has reached the disk, after any sync on its way in the background, and
    /// fails while a loss of the file is known.
    void sync();
    /// At most this many syncInBackground() run at a time, of all files.
    static constexpr int kMostSyncsInBackground = 4;
    /// Syncs the data written so far on a thread of its own, through a descriptor of its own that closes as
    /// the sync returns, so that this file may be closed meanwhile. The result throws std::system_error as
    /// sync() would; a failure that it reports may not be reported again to a later sync of the file. No
    /// result (an invalid future) when kMostSyncsInBackground run already, and nothing is synced. A failure
    /// marks the file lost at once, and then runs `onLoss` on the sync's thread.
    std::future<void> syncInBackground(std::function<void(const FileIdentity&)> onLoss = {}) const;
    /// Takes an exclusive lock of the file (flock) if no other open file holds one, and gives a descriptor
    /// that keeps holding it after this file has closed. It holds no data that is not on the disk.
    std::optional<FileDescriptor> tryLock() const;
    /// Closes it, and throws when the system reports a failure, which for some file systems is the first
    /// word of a write that never reached the disk. Nothing else works afterwards.
    void close();
    /// Syncs and closes it, so that a failure of either is heard. Nothing else works afterwards.
    void syncAndClose();

private:
    /// Throws std::system_error with EIO while a loss of the file is known.
    void requireKept() const;
    /// Runs a call that changes the file, and marks the file lost when it fails.
    auto changing(auto call);
    void closeRecordingLoss() noexcept;

    FileDescriptor m_descriptor;
    FileIdentity m_identity;
    bool m_holdsWrites = false; ///< Whether a close may be the first to hear of a lost write.
};

} // namespace platform
