#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"
#include "platform/confined_folder.h"

#include <mutex>

/// One open file of the shared folder. It is closed when the device says so or releases the object,
/// and when a write fails. A write, sync or close that fails leaves the file lost, through this opening and
/// every other, and its syncs fail until the device empties it, writes it again and syncs, or removes it; so
/// do they while the folder that holds its name has missed the disk.
class IFuseFile : public BinderHostObject {
    Q_OBJECT

public:
    /// `share` is its place among the session's open files; `path` is where the file was opened in `root`.
    IFuseFile(QSharedPointer<VBinder> binder, platform::ConfinedFolder root, platform::ConfinedPath path,
              platform::RegularFile file, bool writable, Allowance::Share share);

    /// Closes the file; every other call fails from then on. Fails when the close reports a lost write.
    void onRelease();
    /// After the device has renamed or moved `from`, which is the file or a folder that holds it, to `to`,
    /// so that its syncs go on asking after the folders that hold its name now.
    void followMove(const platform::ConfinedPath& from, const platform::ConfinedPath& to);

private:
    static const InterfaceTable kTable;

    qint64 onGetSize();
    QByteArray onRead(qint64 offset, int size);
    int onWrite(qint64 offset, const QByteArray& data);
    void onFsync();
    int onTruncate(int size);

    platform::RegularFile& openFile();
    /// Where a folder that holds the file's name, or one of theirs, has missed the disk, syncs it again, and
    /// throws while that fails.
    void syncFoldersIfLost() const;
    void close();

    const platform::ConfinedFolder m_root;
    const bool m_writable;
    std::mutex m_mutex;            ///< Guards the three below.
    platform::ConfinedPath m_path; ///< Where the file is, as far as the device's own changes tell.
    std::optional<platform::RegularFile> m_file;
    std::optional<Allowance::Share> m_share; ///< While the file is open.
};
