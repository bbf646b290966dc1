#include "platform/confined_folder.h"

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
    if (result == 0 || errno != EINVAL)
        return result;

    // Some network and FUSE file systems lack the flag.
    struct stat status = {};
    if (::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0)
        throwSystemError(EEXIST);
    return ::renameat(fromFolder, from, toFolder, to);
}

void syncOpenFolder(const FileDescriptor& folder)
{
    // EINVAL comes from file systems that have no such thing as syncing a folder.
    if (::fsync(folder.get()) != 0 && errno != EINVAL)
        throwSystemError(errno);
}

/// Creates whatever is missing of a folder of the host from the top down, each only once the folder that
/// holds its name has that name on the disk.
void ensureHostFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(native, &status) == 0 && S_ISDIR(status.st_mode))
        return;

    const QString parent = QFileInfo(path).path();
    if (parent != path)
        ensureHostFolder(parent);
    // Another program may have made it meanwhile, and its name may not have reached the disk either.
    const bool made = ::mkdir(native, kFolderMode) == 0;
    if (!made && errno != EEXIST)
        throwSystemError(errno);
    const QByteArray nativeParent = QFile::encodeName(parent);
    try {
        syncOpenFolder(FileDescriptor(
            checked([&] { return ::open(nativeParent, O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    } catch (const std::system_error&) {
        // A retry that found it would take it as on the disk, so it goes unless something is in it already.
        if (made)
            ::rmdir(native);
        throw;
    }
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

FolderListing::FolderListing(std::unique_ptr<Stream> stream)
    : m_stream(std::move(stream))
{
}

FolderListing::FolderListing(FolderListing&& other) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&& other) noexcept = default;
FolderListing::~FolderListing() = default;

std::optional<QString> FolderListing::next()
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(m_stream->folder);
        if (!entry) {
            if (errno != 0)
                throwSystemError(errno);
            return std::nullopt;
        }
        if (QString name = QFile::decodeName(entry->d_name); ConfinedPath::isValidName(name))
            return name;
    }
}

ConfinedFolder::ConfinedFolder(QString root)
    : m_root(std::move(root))
{
}

EntryInfo ConfinedFolder::info(const ConfinedPath& path) const
{
    return EntryInfo::of(open(path, O_PATH));
}

std::optional<EntryInfo> ConfinedFolder::tryInfo(const ConfinedPath& path) const
{
    try {
        return info(path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

QStringList ConfinedFolder::list(const ConfinedPath& folder) const
{
    FolderListing listing = openListing(folder);
    QStringList names;
    while (std::optional<QString> name = listing.next())
        names.append(*std::move(name));
    return names;
}

FolderListing ConfinedFolder::openListing(const ConfinedPath& folder) const
{
    FileDescriptor descriptor = open(folder, O_RDONLY | O_DIRECTORY);
    DIR* stream = ::fdopendir(descriptor.get());
    if (!stream)
        throwSystemError(errno);
    descriptor.release();
    return FolderListing(std::make_unique<FolderListing::Stream>(stream));
}

QStringList ConfinedFolder::listIfPresent(const ConfinedPath& folder) const
{
    try {
        return list(folder);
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
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    checked([&] { return ::mkdirat(parent.get(), name, kFolderMode); });
}

void ConfinedFolder::ensureFolder(const ConfinedPath& path) const
{
    if (path.isRoot()) {
        requireRoot();
        ensureHostFolder(QDir::cleanPath(m_root));
        return;
    }
    if (const std::optional<EntryInfo> existing = tryInfo(path); existing && existing->isFolder)
        return;

    ensureFolder(path.parent());
    bool made = true;
    try {
        createFolder(path);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::file_exists || !info(path).isFolder)
            throw;
        made = false;
    }
    try {
        syncFolder(path.parent());
    } catch (const std::system_error&) {
        // A retry that found it would take it as on the disk, so it goes unless something is in it already.
        if (made) {
            try {
                removeEmptyFolder(path);
            } catch (const std::system_error&) {
            }
        }
        throw;
    }
}

void ConfinedFolder::removeFile(const ConfinedPath& path) const
{
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    checked([&] { return ::unlinkat(parent.get(), name, 0); });
}

void ConfinedFolder::removeEmptyFolder(const ConfinedPath& path) const
{
    const FileDescriptor parent = openParent(path);
    const QByteArray name = nativeName(path);
    checked([&] { return ::unlinkat(parent.get(), name, AT_REMOVEDIR); });
}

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
    syncOpenFolder(open(path, O_RDONLY | O_DIRECTORY));
}

FileDescriptor ConfinedFolder::open(const ConfinedPath& path, int flags) const
{
    requireRoot();
    const QByteArray rootPath = QFile::encodeName(m_root);
    const FileDescriptor root(checked([&] { return ::open(rootPath, O_PATH | O_DIRECTORY | O_CLOEXEC); }));

    const QByteArray relative = '.' + QFile::encodeName(path.toString());
    const open_how how{
        .flags = static_cast<__u64>(flags | O_CLOEXEC),
        .mode = flags & O_CREAT ? kFileMode : 0,
        .resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS,
    };
    for (int attempt = 1;; ++attempt) {
        const long descriptor = ::syscall(SYS_openat2, root.get(), relative.constData(), &how, sizeof how);
        if (descriptor >= 0)
            return FileDescriptor(static_cast<int>(descriptor));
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
    if (!m_root.startsWith('/'))
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted), "no folder is set");
}

bool isMissing(const std::system_error& error)
{
    return error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory;
}

} // namespace platform
