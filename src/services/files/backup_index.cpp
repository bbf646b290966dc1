/*
 * Keeps the ids of the repositories in one file of the backup folder, in the form in which
 * QDataStream writes a QStringList. load() and merge() both read through parseIndex(), but load()
 * turns a failure into an empty list, while merge() must tell a missing file from a damaged or
 * unreadable one before it replaces anything. A merge holds mergeMutex from start to end; load()
 * takes no lock.
 */
#include "services/files/backup_index.h"

#include "core/byte_reader.h"
#include "core/uuid.h"
#include "platform/durable_file.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>

#include <mutex>

using platform::ConfinedFolder;
using platform::ConfinedPath;

namespace {

constexpr QLatin1String kIndexName("Tarnix-Backup.repo");
constexpr uint32_t kNullString = 0xFFFFFFFF;

/// Guards every index from its reading to its replacement. Only one Tarnix runs at a time.
std::mutex mergeMutex;

ConfinedPath indexPath(const QString& suffix = {})
{
    return ConfinedPath() / (kIndexName + suffix);
}

QString readId(ByteReader& reader)
{
    const uint32_t length = reader.u32();
    if (length == kNullString)
        return {};

    // The length counts bytes, not characters: "ab" is stored as length 4 and then 00 61 00 62,
    // which gives two big-endian units.
    ByteReader units(reader.take(length), std::endian::big);
    QString id;
    while (!units.atEnd())
        id.append(QChar(units.u16()));
    return id;
}

/// A QStringList as QDataStream writes it. Qt's own reader would reserve memory for a damaged count.
std::optional<QStringList> parseIndex(const QByteArray& content)
{
    try {
        ByteReader reader(asBytes(content), std::endian::big);
        QStringList ids;
        for (uint32_t left = reader.u32(); left > 0; --left)
            ids.append(readId(reader));
        return ids;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

} // namespace

BackupIndex::BackupIndex(ConfinedFolder folder)
    : m_folder(std::move(folder))
{
}

bool BackupIndex::isValidRepoId(const QString& id)
{
    return ConfinedPath::isValidName(id) && !id.startsWith(kIndexName, Qt::CaseInsensitive);
}

QStringList BackupIndex::load() const
{
    try {
        return read().value_or(QStringList());
    } catch (const std::system_error&) {
        return {};
    }
}

QStringList BackupIndex::merge(const QStringList& ids) const
{
    const std::lock_guard lock(mergeMutex);
    std::optional<QStringList> stored;
    try {
        stored = read();
        if (!stored) {
            const ConfinedPath aside = indexPath(".damaged-" + createUuidString());
            qWarning() << "Damaged backup index is kept as" << m_folder.hostPath(aside);
            m_folder.rename(indexPath(), aside, ConfinedFolder::IfExists::Fail);
        }
    } catch (const std::system_error& error) {
        if (!platform::isMissing(error))
            throw; // what cannot be read now may still name somebody's backups
    }

    // With A and B stored, B and C passed in and A's folder gone, the list goes from A, B, B, C to
    // A, B, C and then to B, C, and is written because it differs from the stored one.
    QStringList merged = stored.value_or(QStringList()) + ids;
    merged.removeDuplicates();
    merged.removeIf([this](const QString& id) { return hasGone(id); });
    // Without a readable index, stored holds nothing and differs even from an empty list, so a
    // file is written then too.
    if (merged != stored)
        write(merged);
    return merged;
}

std::optional<QStringList> BackupIndex::read() const
{
    const platform::RegularFile file = m_folder.openFile(indexPath(), ConfinedFolder::Open::Read);
    return parseIndex(file.readAt(0, platform::RegularFile::kMaxReadBytes));
}

void BackupIndex::write(const QStringList& ids) const
{
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    stream << ids;

    platform::DurableFile draft(m_folder, {});
    draft.file().writeAt(0, content);
    draft.publish(indexPath(), ConfinedFolder::IfExists::Replace, platform::FolderSync::Now);
}

bool BackupIndex::hasGone(const QString& id) const
{
    try {
        return !isValidRepoId(id) || !m_folder.info(ConfinedPath() / id).isFolder;
    } catch (const std::system_error& error) {
        // Any other failure counts as still there, so a folder that cannot be looked at for the
        // moment keeps its entry.
        return platform::isMissing(error);
    }
}
