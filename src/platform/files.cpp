/*
 * Writes private files, prepares private folders and measures free space, reporting failure by
 * false or an empty string where it can. The runtime and temporary folders both go through
 * ensurePrivateFolder(), and a written file ends with syncFolder().
 */
#include "platform/files.h"

#include "platform/posix/file_descriptor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileDescriptor openFolder(const QString& path, int flags = 0)
{
    return FileDescriptor(::open(QFile::encodeName(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

} // namespace

// False can also mean that the new content is in place but its folder could not be synced.
bool writePrivateFile(const QString& path, QByteArrayView content)
{
    QSaveFile file(path);
    // Permissions are narrowed before the content goes in. A short write skips commit(), so the
    // old file stays.
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
                         && file.write(content.data(), content.size()) == content.size() && file.commit();
    if (!written)
        return false;

    // The rename survives a power cut only once the folder has reached the disk.
    return syncFolder(QFileInfo(path).absolutePath());
}

bool syncFolder(const QString& path)
{
    const FileDescriptor folder = openFolder(path);
    // EINVAL comes from file systems that have no such thing as syncing a folder.
    return folder && (::fsync(folder.get()) == 0 || errno == EINVAL);
}

bool ensurePrivateFolder(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path), S_IRWXU);

    // Owner and mode are handled through one open descriptor, so both concern the same folder even
    // if the path changes meanwhile. O_NOFOLLOW makes a link as the last component fail to open.
    const FileDescriptor folder = openFolder(path, O_NOFOLLOW);
    struct stat status = {};
    return folder && ::fstat(folder.get(), &status) == 0 && status.st_uid == ::geteuid()
           && ::fchmod(folder.get(), S_IRWXU) == 0;
}

qint64 availableBytes(const QString& folder)
{
    QString existing = folder;
    // Climbs until a folder exists: with only /a present, /a/b/c becomes /a/b, then /a. The second
    // test ends the loop at the root, whose path is itself.
    while (!QFileInfo(existing).isDir() && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    return QStorageInfo(existing).bytesAvailable();
}

QString runtimeFolder()
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = base + "/Tarnix";
    if (!base.isEmpty() && ensurePrivateFolder(folder))
        return folder;
    return privateTemporaryFolder("Tarnix-runtime");
}

QString privateTemporaryFolder(const QString& name)
{
    const QString folder = QDir::temp().filePath(name + '-' + QString::number(::geteuid()));
    return ensurePrivateFolder(folder) ? folder : QString();
}

} // namespace platform
