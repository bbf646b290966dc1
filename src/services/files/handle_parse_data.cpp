#include "services/files/handle_parse_data.h"

#include <QDebug>

#include <map>

using platform::ConfinedFolder;
using platform::ConfinedPath;

namespace {

/// The base ends at the first dot and the suffix starts at the last: "a.tar.gz" gives "a(1).gz".
QString numberedName(const QString& name, EntryType type, int number)
{
    const QString numbered = name.section('.', 0, 0) + '(' + QString::number(number) + ')';
    const QString suffix = type == EntryType::File && name.contains('.') ? name.section('.', -1) : QString();
    return suffix.isEmpty() ? numbered : numbered + '.' + suffix;
}

} // namespace

HandleParseData::HandleParseData(ConfinedFolder root)
    : m_root(std::move(root))
{
}

void HandleParseData::onNewFile(const FileMetadata& path)
{
    closeFile();
    m_offset = 0;
    m_fileEnded = false;
    m_writeBehind = {};
    try {
        create(ConfinedPath::parse(path), EntryType::File, [this](const ConfinedPath& target) {
            m_file = m_root.openFile(target, ConfinedFolder::Open::CreateNew);
        });
    } catch (const std::exception&) {
        qCritical() << "Failed to open target file:" << path;
        throw;
    }
}

void HandleParseData::onNewDirectory(const FileMetadata& path)
{
    closeFile();
    try {
        const auto source = ConfinedPath::parse(path);
        const ConfinedPath target = create(source, EntryType::Directory,
                                           [this](const ConfinedPath& at) { m_root.createFolder(at); });
        if (source.parent().isRoot())
            m_topLevelFolders.insert(source.name(), target.name());
    } catch (const std::exception&) {
        qCritical() << "Failed to create the floder";
        throw;
    }
}

void HandleParseData::onData(QByteArrayView data)
{
    if (!m_file)
        throw std::runtime_error("target file is not open");
    try {
        m_file->writeAt(m_offset, data);
        m_writeBehind.wrote(*m_file, m_offset + data.size());
    } catch (const std::system_error&) {
        m_lost = true;
        qCritical() << "write length error";
        throw;
    }
    m_offset += data.size();
}

void HandleParseData::closeFile()
{
    if (std::optional<platform::RegularFile> file = std::exchange(m_file, std::nullopt)) {
        try {
            m_writeBehind.finish();
            file->syncAndClose();
        } catch (const std::system_error& error) {
            m_lost = true;
            qCritical() << "Received file did not reach the disk:" << error.what();
            throw;
        }
    }
}

void HandleParseData::finish()
{
    closeFile();
    // The stream was refused at the time, but a later one must not make the transfer look whole.
    if (m_lost)
        throw std::runtime_error("some of what the stream received did not reach the disk");
    // A new entry lasts only once the folder that holds its name has reached the disk too.
    std::map<QString, ConfinedPath> folders;
    for (const Created& entry : m_created)
        folders.emplace(entry.path.parent().toString(), entry.path.parent());
    for (const auto& [name, folder] : folders) {
        try {
            m_root.syncFolder(folder);
        } catch (const std::system_error& error) {
            if (platform::isMissing(error))
                continue; // the user has removed it, and what it held with it
            qCritical() << "Received folder did not reach the disk:" << m_root.hostPath(folder)
                        << error.what();
            throw;
        }
    }
}

bool HandleParseData::removeUnfinished()
{
    if (!m_file || m_fileEnded)
        return true;
    m_file.reset();
    // The file being written is the last entry made.
    const auto [path, identity] = m_created.back();
    m_created.pop_back();
    const std::optional<platform::EntryInfo> entry = m_root.tryInfo(path);
    if (!entry || entry->identity != identity)
        return true;
    try {
        m_root.removeFile(path);
        return true;
    } catch (const std::system_error& error) {
        qWarning() << "Broken-off transfer leaves" << m_root.hostPath(path) << error.what();
        return false;
    }
}

bool HandleParseData::removeCreated()
{
    m_file.reset(); // nothing of it is kept, so it need not reach the disk
    bool removedAll = true;
    for (; !m_created.empty(); m_created.pop_back()) {
        const auto& [path, identity] = m_created.back();
        const std::optional<platform::EntryInfo> entry = m_root.tryInfo(path);
        if (!entry || entry->identity != identity)
            continue;
        try {
            if (entry->isFolder)
                m_root.removeEmptyFolder(path);
            else
                m_root.removeFile(path);
        } catch (const std::system_error& error) {
            // The user's own files keep a folder of the transfer, which is as it should be.
            const bool keptForTheUser = entry->isFolder && error.code() == std::errc::directory_not_empty;
            removedAll = removedAll && keptForTheUser;
            qWarning() << "Cancelled transfer leaves" << m_root.hostPath(path) << error.what();
        }
    }
    return removedAll;
}

ConfinedPath HandleParseData::create(const ConfinedPath& source, EntryType type, const Creator& creator)
{
    ConfinedPath target;
    if (source.parent().isRoot()) {
        target = generateUniquePath(source.name(), type, creator);
    } else {
        target = nestedTarget(source);
        creator(target);
    }
    m_created.push_back({target, m_root.info(target).identity});
    return target;
}

ConfinedPath HandleParseData::generateUniquePath(const QString& name, EntryType type,
                                                 const Creator& creator) const
{
    // Creating is the test for a free name, so that nothing can slip in between the two.
    for (int number = 0;; ++number) {
        const ConfinedPath candidate
            = ConfinedPath() / (number == 0 ? name : numberedName(name, type, number));
        try {
            creator(candidate);
            return candidate;
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::file_exists)
                throw;
        }
    }
}

ConfinedPath HandleParseData::nestedTarget(const ConfinedPath& source) const
{
    QStringList names = source.names();
    if (!m_topLevelFolders.contains(names.first()))
        throw std::runtime_error("the entry lies in no folder of this transfer");
    names.first() = m_topLevelFolders[names.first()];
    return ConfinedPath::parse('/' + names.join('/'));
}
