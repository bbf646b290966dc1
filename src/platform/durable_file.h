#pragma once

#include "platform/confined_folder.h"

namespace platform {

enum class FolderSync {
    Now,
    Later, ///< The caller syncs the folder before it reports the file stored.
};

/// The one way by which a file written under one name takes another: synced and closed with the result
/// checked (`file`, if it is still open, is closed), refused while a loss of it is known, renamed, and the
/// folder that holds the new name synced unless that is left for later. Throws std::system_error; with
/// file_exists where `ifExists` is Fail and the name is taken, and it may then be tried under another.
void publishFile(std::optional<RegularFile>& file, const FileIdentity& identity, const ConfinedFolder& root,
                 const ConfinedPath& from, const ConfinedPath& to, ConfinedFolder::IfExists ifExists,
                 FolderSync folderSync);

/// A file that takes its name only whole and on the disk. It is written under a temporary name beside
/// where it goes, then synced, closed with the result checked, renamed into place, and the folder that
/// holds its name synced, so that a kill or a power cut at any moment leaves under the name the file that
/// was there before, or nothing, never a part.
///
/// Temporary names begin with kTemporaryPrefix and are never anybody's file: listings leave them out, and
/// removeAbandoned() takes away those that a killed writer left. A living writer holds a lock on its
/// temporary file, which the kernel lets go of however the process ends. Every failure throws
/// std::system_error.
class DurableFile {
public:
    static constexpr QLatin1String kTemporaryPrefix{".tarnix-part-"};
    /// The prefix and 16 hexadecimal digits, a form that nobody's own file is likely to have.
    static bool isTemporaryName(const QString& name);

    /// Makes an empty temporary file in `folder`, which must exist.
    DurableFile(ConfinedFolder root, const ConfinedPath& folder);
    DurableFile(DurableFile&& other) noexcept;
    DurableFile& operator=(DurableFile&& other) = delete;
    /// Removes the temporary file unless it has been published.
    ~DurableFile();

    /// Until it is published. A write to it that fails marks it lost, and it can then no longer be published.
    RegularFile& file();
    const FileIdentity& identity() const { return m_identity; }

    /// Puts the file under `target`, on the same file system, by publishFile().
    void publish(const ConfinedPath& target, ConfinedFolder::IfExists ifExists, FolderSync folderSync);
    /// Removes the temporary file. False when it stays, to be removed at the next start.
    bool discard() noexcept;

    /// Removes the temporary files in `folder` that no living writer holds, those of a writer that was
    /// killed. A folder that does not exist holds none.
    static void removeAbandoned(const ConfinedFolder& root, const ConfinedPath& folder);

private:
    ConfinedFolder m_root;
    ConfinedPath m_temporary;
    std::optional<RegularFile> m_file; ///< Until it has been closed.
    FileDescriptor m_lock;             ///< Until it has its name, or has gone.
    FileIdentity m_identity;
    bool m_isPublished = false;
};

} // namespace platform
