/*
 * Carries out file operations beneath a root folder by way of descriptors instead of host paths.
 * `ConfinedFolder::open` is where a confined path is resolved; operations that change a name open
 * the parent folder through it and then act on the bare last name there. Creating folders goes
 * from the top down and syncs the folder that holds each new name before going deeper. Folders
 * whose sync failed are remembered by identity in `losses`, so that a later call, even through
 * another descriptor, syncs them again.
 */
#include "platform/confined_folder.h"

#include "platform/durable_file.h"
#include "platform/posix/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

namespace platform {
namespace {

// The user's umask takes its part of these.
constexpr mode_t kFileMode = 0666;
constexpr mode_t kFolderMode = 0777;
// The kernel asks for another try when a rename elsewhere races with a link that holds "..".
constexpr int kResolveAttempts = 8;

QByteArray nativeName(const ConfinedPath& path)
{
    return QFile::encodeName(path.name());
}

// `O_NOFOLLOW` makes `WriteOrCreate` fail on a link in the last place instead of writing to or
// creating its target; `O_EXCL` has the same effect for `CreateNew`.
int openFlags(ConfinedFolder::Open how)
{
    switch (how) {
    case ConfinedFolder::Open::Read:
        return O_RDONLY;
    case ConfinedFolder::Open::Write:
        return O_WRONLY;
    case ConfinedFolder::Open::ReadWrite:
        return O_RDWR;
    case ConfinedFolder::Open::WriteOrCreate:
        return O_WRONLY | O_CREAT | O_NOFOLLOW;
    case ConfinedFolder::Open::CreateNew:
        return O_WRONLY | O_CREAT | O_EXCL;
    }
    Q_UNREACHABLE();
}

int renameUnlessTaken(int fromFolder, const char* from, int toFolder, const char* to)
{
    const int result = ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
    // `EINVAL` also stands for a rename that can never work, such as moving a folder into itself;
    // the plain rename below then reports it again.
    if (result == 0 || errno != EINVAL)
        return result;

    // Some network and FUSE file systems lack the flag.
    struct stat status = {};
    // The link itself is looked at, so a name held by a dangling link counts as taken too.
    if (::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        throwSystemError(EEXIST);
    return ::renameat(fromFolder, from, toFolder, to);
}

void syncOpenFolder(const FileDescriptor& folder)
{
    const FileIdentity identity = EntryInfo::of(folder).identity;
    // EINVAL comes from file systems that have no such thing as syncing a folder.
    if (::fsync(folder.get()) != 0 && errno != EINVAL) {
        // Saved first, because the call to `losses` may change `errno`.
        const int error = errno;
        losses::markLost(identity);
        throwSystemError(error);
    }
    losses::giveUp(identity);
}

// Follows links like any other host path: the confinement begins beneath the root, not on the way
// to it.
FileDescriptor openHostFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return FileDescriptor(checked([&] { return ::open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

void syncHostFolderIfLost(const QString& path)
{
    const FileDescriptor folder = openHostFolder(path);
    if (losses::isLost(EntryInfo::of(folder).identity))
        syncOpenFolder(folder);
}

/// Creates whatever is missing of a folder of the host from the top down, each only once the folder that
/// holds its name has that name on the disk.
void ensureHostFolder(const QString& path)
{
    // For "/srv/x/y" with only "/srv" present, the calls go up to "/srv", which syncs "/" if that
    // was lost; then "x" is made and "/srv" synced, then "y" is made and "/srv/x" synced. The
    // recursion ends at "/" at the latest, which is its own parent.
    const QByteArray native = QFile::encodeName(path);
    const QString parent = QFileInfo(path).path();
    struct stat status = {};
    if (::stat(native, &status) == 0 && S_ISDIR(status.st_mode)) {
        // A name that missed the disk may yet be lost with the folder that holds it.
        if (parent != path)
            syncHostFolderIfLost(parent);
        return;
    }

    if (parent != path)
        ensureHostFolder(parent);
    // Another program may have made it meanwhile, and its name may not have reached the disk either.
    if (::mkdir(native, kFolderMode) != 0 && errno != EEXIST)
        throwSystemError(errno);
    syncOpenFolder(openHostFolder(parent));
}

} // namespace

struct FolderListing::Stream {
    explicit Stream(DIR* folder)
        : folder(folder)
    {
    }
    ~Stream() { ::closedir(folder); }
    Q_DISABLE_COPY_MOVE(Stream)

    DIR* const folder;
};

FolderListing::FolderListing(std::unique_ptr<Stream> stream, bool withTemporaries)
    : m_stream(std::move(stream))
    , m_withTemporaries(withTemporaries)
{
}

// Defaulted here and not in the header, because `unique_ptr` needs the complete `Stream` to
// destroy it. A listing that has been moved from holds no stream, so `next` must not be called on
// it.
FolderListing::FolderListing(FolderListing&& other) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&& other) noexcept = default;
FolderListing::~FolderListing() = default;

std::optional<QString> FolderListing::next()
{
    for (;;) {
        // `readdir` returns null both at the end and on failure, and leaves `errno` alone at the
        // end; only a zero set beforehand tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(m_stream->folder);
        if (!entry) {
            if (errno != 0)
                throwSystemError(errno);
            return std::nullopt;
        }
        QString name = QFile::decodeName(entry->d_name);
        // This also drops the "." and ".." entries that the system reports.
        if (ConfinedPath::isValidName(name) && (m_withTemporaries || !DurableFile::isTemporaryName(name)))
            return name;
    }
}

ConfinedFolder::ConfinedFolder(QString root)
    : m_root(std::move(root))
{
}

EntryInfo ConfinedFolder::info(const ConfinedPath& path) const
{
    // `O_PATH` needs no right to read the entry itself, so a file that cannot be opened for
    // reading can still be described.
    return EntryInfo::of(open(path, O_PATH));
}

// Every failure gives nothing, a refused access as well as a missing entry, so an empty result
// does not prove that the name is free.
std::optional<EntryInfo> ConfinedFolder::tryInfo(const ConfinedPath& path) const
{
    try {
        return info(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

QStringList ConfinedFolder::list(const ConfinedPath& folder, Names names) const
{
    FolderListing listing = openListing(folder, names);
    QStringList found;
    while (std::optional<QString> name = listing.next())
        found.append(*std::move(name));
    return found;
}

FolderListing ConfinedFolder::openListing(const ConfinedPath& folder, Names names) const
{
    FileDescriptor descriptor = open(folder, O_RDONLY | O_DIRECTORY);
    DIR* stream = ::fdopendir(descriptor.get());
    if (!stream)
        throwSystemError(errno);
    // From here on the stream closes the descriptor. It is released only after success, so a
    // failed `fdopendir` still leaves it to be closed above.
    descriptor.release();
    return FolderListing(std::make_unique<FolderListing::Stream>(stream), names == Names::All);
}

QStringList ConfinedFolder::listIfPresent(const ConfinedPath& folder, Names names) const
{
    try {
        // The whole listing lies inside the `try`, but only a missing folder becomes an empty
        // list; other errors go on to the caller.
        return list(folder, names);
    } catch (const std::system_error& error) {
        if (!isMissing(error))
            throw;
        return {};
    }
}

RegularFile ConfinedFolder::openFile(const ConfinedPath& path, Open how) const
{
    // Without O_NONBLOCK, opening a FIFO would hang before it could be refused.
    return RegularFile(open(path, openFlags(how) | O_NONBLOCK | O_NOCTTY));
}

void ConfinedFolder::createFolder(const ConfinedPath& path) const
{
    // The root has no parent, so `openParent` throws for it before anything is changed. The same
    // holds for removing and renaming.
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    checked([&] { return ::mkdirat(parent.get(), name, kFolderMode); });
}

void ConfinedFolder::ensureFolder(const ConfinedPath& path) const
{
    if (path.isRoot()) {
        requireRoot();
        // Cleaned because a trailing slash would make `QFileInfo` name the folder itself as its
        // own parent.
        ensureHostFolder(QDir::cleanPath(m_root));
        return;
    }
    if (const std::optional<EntryInfo> existing = tryInfo(path); existing && existing->isFolder) {
        // Its name may not have reached the disk: then it is there now, but would not be after a power cut.
        for (ConfinedPath holder = path.parent();; holder = holder.parent()) {
            syncFolderIfLost(holder);
            if (holder.isRoot())
                break;
        }
        return;
    }

    // For "/a/b" with only "/a" present, this call finds "/a" and syncs the root if it was lost;
    // then "b" is made and "/a" synced.
    ensureFolder(path.parent());
    try {
        createFolder(path);
    } catch (const std::system_error& error) {
        // Somebody else may have made the folder since the check above, which is fine as long as
        // it is a folder. Its name is synced below all the same.
        if (error.code() != std::errc::file_exists || !info(path).isFolder)
            throw;
    }
    syncFolder(path.parent());
}

void ConfinedFolder::removeFile(const ConfinedPath& path) const
{
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    const std::optional<EntryInfo> removed = tryInfo(path);
    checked([&] { return ::unlinkat(parent.get(), name, 0); });
    if (removed)
        losses::giveUp(removed->identity);
}

void ConfinedFolder::removeEmptyFolder(const ConfinedPath& path) const
{
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    checked([&] { return ::unlinkat(parent.get(), name, AT_REMOVEDIR); });
}

// Only the names change here; neither folder is synced, so a caller that needs the rename to
// survive a power cut calls `syncFolder` on both parents afterwards.
void ConfinedFolder::rename(const ConfinedPath& from, const ConfinedPath& to, IfExists ifExists) const
{
    const FileDescriptor fromFolder = openParent(from);
    const FileDescriptor toFolder = openParent(to);
    const QByteArray fromName = nativeName(from);
    const QByteArray toName = nativeName(to);
    const auto move = ifExists == IfExists::Replace ? ::renameat : renameUnlessTaken;
    checked([&] { return move(fromFolder.get(), fromName, toFolder.get(), toName); });
}

void ConfinedFolder::syncFolder(const ConfinedPath& path) const
{
    // Opened for reading because `fsync` refuses an `O_PATH` descriptor.
    syncOpenFolder(open(path, O_RDONLY | O_DIRECTORY));
}

void ConfinedFolder::syncFolderIfLost(const ConfinedPath& path) const
{
    const FileDescriptor folder = open(path, O_RDONLY | O_DIRECTORY);
    if (losses::isLost(EntryInfo::of(folder).identity))
        syncOpenFolder(folder);
}

FileDescriptor ConfinedFolder::open(const ConfinedPath& path, int flags) const
{
    requireRoot();
    const QByteArray rootPath = QFile::encodeName(m_root);
    const FileDescriptor root(checked([&] { return ::open(rootPath, O_PATH | O_DIRECTORY | O_CLOEXEC); }));

    // The leading dot makes the path relative, "/a/b" becoming "./a/b": with `RESOLVE_BENEATH` the
    // kernel refuses absolute paths.
    const QByteArray relative = '.' + QFile::encodeName(path.toString());
    // `openat2` rejects a mode that is not zero unless the flags create a file, hence the
    // condition.
    const open_how how{
        .flags = static_cast<__u64>(flags | O_CLOEXEC),
        .mode = flags & O_CREAT ? kFileMode : 0,
        .resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS,
    };
    for (int attempt = 1;; ++attempt) {
        const long descriptor = ::syscall(SYS_openat2, root.get(), relative.constData(), &how, sizeof how);
        if (descriptor >= 0)
            return FileDescriptor(static_cast<int>(descriptor));
        // Other errors are final at once; the eighth failed attempt throws with the last error.
        if ((errno != EAGAIN && errno != EINTR) || attempt == kResolveAttempts)
            throwSystemError(errno);
    }
}

FileDescriptor ConfinedFolder::openParent(const ConfinedPath& path) const
{
    return open(path.parent(), O_PATH | O_DIRECTORY);
}

void ConfinedFolder::requireRoot() const
{
    // A relative root would otherwise depend on the working directory of the process.
    if (!m_root.startsWith('/'))
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted), "no folder is set");
}

bool isMissing(const std::system_error& error)
{
    // "Not a directory" arises when a name on the way belongs to a file, so nothing can exist
    // below it.
    return error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory;
}

} // namespace platform
