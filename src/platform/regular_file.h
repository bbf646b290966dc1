#pragma once

#include "platform/posix/file_descriptor.h"

#include <QByteArray>

#include <future>

namespace platform {

struct EntryInfo {
    bool isFolder = false;
    qint64 size = 0;         ///< 0 for a folder.
    qint64 modifiedTime = 0; ///< Milliseconds since 1970.
    bool isReadWrite = false;
    quint64 identity = 0; ///< Tells the entry from another that has taken its name.

    /// Throws std::system_error for anything but a regular file or a folder.
    static EntryInfo of(const FileDescriptor& entry);
};

/// An open regular file, without buffers or a position. Every failure throws std::system_error.
class RegularFile {
public:
    /// More is refused rather than cut short, because a short read means the end of the file.
    static constexpr qint64 kMaxReadBytes = 16 << 20;

    explicit RegularFile(FileDescriptor descriptor);

    EntryInfo info() const { return EntryInfo::of(m_descriptor); }
    qint64 size() const;

    /// Fewer than `maxSize` bytes only at the end of the file. Allocates no more than the file holds.
    QByteArray readAt(qint64 offset, qint64 maxSize) const;
    /// Writes all of `data`.
    void writeAt(qint64 offset, QByteArrayView data);
    void resize(qint64 size);
    /// Has the disk start on what was written before `end`, and waits for what was written before
    /// `settled`, so that a later sync has little left to wait for. Not a sync: it vouches for nothing.
    void writeBack(qint64 settled, qint64 end);
    /// Returns when the content has reached the disk.
    void sync();
    /// At most this many syncInBackground() run at a time, of all files.
    static constexpr int kMostSyncsInBackground = 4;
    /// Syncs the data written so far on a thread of its own, through a descriptor of its own that closes as
    /// the sync returns, so that this file may be closed meanwhile. The result throws std::system_error as
    /// sync() would; a failure that it reports may not be reported again to a later sync of the file. No
    /// result (an invalid future) when kMostSyncsInBackground run already, and nothing is synced.
    std::future<void> syncInBackground() const;
    /// Syncs and closes it, so that a failure of either is heard. Nothing else works afterwards.
    void syncAndClose();

private:
    FileDescriptor m_descriptor;
};

} // namespace platform
