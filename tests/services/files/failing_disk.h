#pragma once

#include <QString>

/// While it lives, one kind of call of this process fails with EIO for the entries at paths that match a
/// pattern (fnmatch, without escapes), as on a disk that loses a write and says so only when asked. Every
/// other call goes to the system.
class FailingDisk {
public:
    enum class Call {
        Sync,      ///< fsync() of the entry
        DataSync,  ///< fdatasync() of the entry, which a long write makes along the way
        WriteBack, ///< sync_file_range() of the entry, which reports a write that the disk lost
        Close,     ///< close() of the entry, which is closed all the same
        Remove,    ///< unlinkat() of the entry
        Read,      ///< pread() of the entry
        Write,     ///< pwrite() of the entry
        Rename,    ///< renameat() or renameat2() of an entry to that path
    };

    enum class Effect {
        Fail,
        Kill, ///< The process ends by SIGKILL instead, as at a kill or a power cut at that moment.
    };

    /// A few may live at once.
    FailingDisk(Call call, const QString& path, Effect effect = Effect::Fail);
    ~FailingDisk();
    Q_DISABLE_COPY_MOVE(FailingDisk)

private:
    size_t m_slot = 0;
};

/// While it lives, fdatasync() of every entry beneath one folder waits, as on a disk that has stopped
/// answering; they all return once it ends.
class StalledDisk {
public:
    explicit StalledDisk(const QString& folder);
    ~StalledDisk();
    Q_DISABLE_COPY_MOVE(StalledDisk)
};
