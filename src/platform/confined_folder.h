#pragma once

#include "platform/confined_path.h"
#include "platform/regular_file.h"

#include <memory>
#include <optional>
#include <system_error>

namespace platform {

/// The names in one folder, hidden ones too, in the order of the file system, read a few at a time.
/// It holds the folder open, and sees some of the changes made meanwhile.
class FolderListing {
public:
    FolderListing(FolderListing&& other) noexcept;
    FolderListing& operator=(FolderListing&& other) noexcept;
    ~FolderListing();

    /// Nothing at the end. Throws std::system_error when the folder cannot be read.
    std::optional<QString> next();

private:
    friend class ConfinedFolder;
    struct Stream;

    FolderListing(std::unique_ptr<Stream> stream, bool withTemporaries);

    std::unique_ptr<Stream> m_stream;
    bool m_withTemporaries = false;
};

/// A folder that is lent to somebody who must not get out of it.
///
/// The kernel resolves each path beneath the root in the same step that opens it, so no link leads
/// outside, not even one that appears meanwhile. Only regular files and folders are opened or
/// described, and the root itself is never renamed or removed. An empty or relative root confines
/// to nothing at all. A cheap value that holds nothing open; every failure throws std::system_error.
class ConfinedFolder {
public:
    enum class Open {
        Read,
        Write,
        ReadWrite,
        WriteOrCreate,
        CreateNew, ///< For writing; fails when anything has that name.
    };
    enum class IfExists { Fail, Replace };
    /// Temporary names (durable_file.h) are nobody's files, and listings leave them out.
    enum class Names { Visible, All };

    explicit ConfinedFolder(QString root = {});

    const QString& root() const { return m_root; }
    /// For messages only: opening it would bypass the confinement.
    QString hostPath(const ConfinedPath& path) const { return m_root + path.toString(); }

    EntryInfo info(const ConfinedPath& path) const;
    /// Nothing in place of an exception.
    std::optional<EntryInfo> tryInfo(const ConfinedPath& path) const;
    /// The names in a folder, hidden ones too, in the order of the file system.
    QStringList list(const ConfinedPath& folder, Names names = Names::Visible) const;
    FolderListing openListing(const ConfinedPath& folder, Names names = Names::Visible) const;
    /// The same, but a folder that does not exist is empty.
    QStringList listIfPresent(const ConfinedPath& folder, Names names = Names::Visible) const;
    RegularFile openFile(const ConfinedPath& path, Open how) const;

    /// Fails when anything has that name.
    void createFolder(const ConfinedPath& path) const;
    /// Durably creates whatever is missing of the root and the path, and syncs again each folder on the way
    /// whose names have missed the disk, so that it fails for as long as the disk does.
    void ensureFolder(const ConfinedPath& path) const;
    /// A file that it removes takes its loss with it.
    void removeFile(const ConfinedPath& path) const;
    void removeEmptyFolder(const ConfinedPath& path) const;
    void rename(const ConfinedPath& from, const ConfinedPath& to, IfExists ifExists) const;
    /// Returns when the changes to the folder's list of names have reached the disk. A failure marks the
    /// folder lost (file_losses.h), and a sync that succeeds gives that up.
    void syncFolder(const ConfinedPath& path) const;
    /// Syncs the folder if an earlier sync of its names failed, so that what lies in it is vouched for
    /// only once one has succeeded.
    void syncFolderIfLost(const ConfinedPath& path) const;

private:
    FileDescriptor open(const ConfinedPath& path, int flags) const;
    FileDescriptor openParent(const ConfinedPath& path) const;
    void requireRoot() const;

    QString m_root;
};

/// Whether an operation failed only because there is no such entry.
bool isMissing(const std::system_error& error);

} // namespace platform
