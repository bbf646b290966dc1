#pragma once

#include <QString>

/// While it lives, one kind of call of this process fails with EIO for the entry at one path, as on
/// a disk that loses a write and says so only when asked. Every other call goes to the system.
class FailingDisk {
public:
    enum class Call {
        Sync,      ///< fsync() of the entry
        DataSync,  ///< fdatasync() of the entry, which a long write makes along the way
        WriteBack, ///< sync_file_range() of the entry, which reports a write that the disk lost
        Close,     ///< close() of the entry, which is closed all the same
        Remove,    ///< unlinkat() of the entry
    };

    FailingDisk(Call call, const QString& path);
    ~FailingDisk();
    Q_DISABLE_COPY_MOVE(FailingDisk)
};

/// While it lives, fdatasync() of every entry beneath one folder waits, as on a disk that has stopped
/// answering; they all return once it ends.
class StalledDisk {
public:
    explicit StalledDisk(const QString& folder);
    ~StalledDisk();
    Q_DISABLE_COPY_MOVE(StalledDisk)
};
