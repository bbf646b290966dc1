/*
 * Writes a file under a random temporary name and gives it its real name only when it is complete,
 * so a reader of the target never meets a half-written one. The constructor creates and locks the
 * temporary file, the caller writes through file(), and publish() syncs and renames it. Without a
 * successful publish() the destructor removes it. The lock marks the file as in use, which lets
 * removeAbandoned() tell leftovers from files still being written.
 */
#include "platform/durable_file.h"

#include "platform/posix/system_error.h"

#include <QRandomGenerator>

#include <algorithm>

namespace platform {
namespace {

constexpr int kNameAttempts = 16;
constexpr qsizetype kTemporaryDigits = 16;

QString temporaryName()
{
    // Padded because 64 random bits can give fewer than 16 hex digits, and isTemporaryName()
    // accepts only the full length: 1f becomes fourteen zeros and 1f.
    return DurableFile::kTemporaryPrefix
           + QString::number(QRandomGenerator::system()->generate64(), 16)
                 .rightJustified(kTemporaryDigits, '0');
}

} // namespace

bool DurableFile::isTemporaryName(const QString& name)
{
    const auto isDigit = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    // The length is compared first, so sliced() stays within the name. Capital hex digits are
    // refused, as temporaryName() writes small ones.
    return name.size() == kTemporaryPrefix.size() + kTemporaryDigits && name.startsWith(kTemporaryPrefix)
           && std::ranges::all_of(QStringView(name).sliced(kTemporaryPrefix.size()), isDigit);
}

void publishFile(std::optional<RegularFile>& file, const FileIdentity& identity, const ConfinedFolder& root,
                 const ConfinedPath& from, const ConfinedPath& to, ConfinedFolder::IfExists ifExists,
                 FolderSync folderSync)
{
    // The contents must reach the disk before the rename; otherwise a power cut could leave the
    // target name on an incomplete file.
    if (file) {
        file->syncAndClose();
        file.reset();
    }
    // Another descriptor of it, or a sync in the background, may have heard of a loss.
    if (losses::isLost(identity))
        throw std::system_error(EIO, std::generic_category(), "a write to the file was lost");
    root.rename(from, to, ifExists);
    // The rename itself is sure to outlast a power cut only once the folder is synced.
    if (folderSync == FolderSync::Now)
        root.syncFolder(to.parent());
}

DurableFile::DurableFile(ConfinedFolder root, const ConfinedPath& folder)
    : m_root(std::move(root))
{
    for (int attempt = 1;; ++attempt) {
        m_temporary = folder / temporaryName();
        try {
            m_file = m_root.openFile(m_temporary, ConfinedFolder::Open::CreateNew);
            break;
        } catch (const std::system_error& error) {
            // Only a name already taken is worth another try; any other error, or the sixteenth
            // collision, goes to the caller.
            if (error.code() != std::errc::file_exists || attempt == kNameAttempts)
                throw;
        }
    }
    m_identity = m_file->identity();
    // No destructor runs for an object whose constructor throws, so the new file has to be removed
    // here. An empty result of tryLock() ends here too, as value() throws.
    try {
        // Nothing else has had the name yet, so the lock is there to be taken.
        m_lock = m_file->tryLock().value();
    } catch (...) {
        discard();
        throw;
    }
}

// The source is marked as published, so its destructor leaves the file to the new owner. Its
// optional is emptied explicitly, because a moved-from optional would still hold a value.
DurableFile::DurableFile(DurableFile&& other) noexcept
    : m_root(std::move(other.m_root))
    , m_temporary(std::move(other.m_temporary))
    , m_file(std::exchange(other.m_file, std::nullopt))
    , m_lock(std::move(other.m_lock))
    , m_identity(other.m_identity)
    , m_isPublished(std::exchange(other.m_isPublished, true))
{
}

DurableFile::~DurableFile()
{
    if (!m_isPublished)
        discard();
}

RegularFile& DurableFile::file()
{
    // Empty after publish(), discard() or a move.
    if (!m_file)
        throwSystemError(EBADF);
    return *m_file;
}

void DurableFile::publish(const ConfinedPath& target, ConfinedFolder::IfExists ifExists,
                          FolderSync folderSync)
{
    if (m_isPublished)
        throwSystemError(EALREADY);
    publishFile(m_file, m_identity, m_root, m_temporary, target, ifExists, folderSync);
    // Reached only on success; after an exception the destructor still cleans up. If just the
    // folder sync failed, the temporary name is already gone, which discard() accepts.
    m_isPublished = true;
    // Held until after the rename, so removeAbandoned() cannot take the file away before it is
    // published.
    m_lock.reset();
}

bool DurableFile::discard() noexcept
{
    m_isPublished = true; // a moved-from or discarded one has nothing to remove
    m_file.reset();       // what it held is given up with it
    try {
        m_root.removeFile(m_temporary);
    } catch (const std::system_error& error) {
        if (!isMissing(error))
            return false;
    }
    losses::giveUp(m_identity);
    m_lock.reset();
    return true;
}

void DurableFile::removeAbandoned(const ConfinedFolder& root, const ConfinedPath& folder)
{
    for (const QString& name : root.listIfPresent(folder, ConfinedFolder::Names::All)) {
        if (!isTemporaryName(name))
            continue;
        const ConfinedPath path = folder / name;
        try {
            const RegularFile file = root.openFile(path, ConfinedFolder::Open::Read);
            // A writer holds its lock until it publishes or discards, so a lock that can be had
            // here means that nobody is working on the file. It is kept during the removal.
            if (const std::optional<FileDescriptor> held = file.tryLock())
                root.removeFile(path);
        } catch (const std::system_error&) {
            // Gone meanwhile, published, or not ours to remove: the next start tries again.
        }
    }
}

} // namespace platform
