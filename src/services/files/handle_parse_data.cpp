#include "services/files/handle_parse_data.h"

#include "core/log_text.h"

#include <QDebug>

#include <algorithm>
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
    try {
        platform::DurableFile::removeAbandoned(m_root, {});
    } catch (const std::system_error& error) {
        qWarning() << "Files that an earlier transfer left unfinished stay:" << logText(error.what());
    }
}

void HandleParseData::onNewFile(const FileMetadata& path)
{
    closeFile();
    m_offset = 0;
    m_fileEnded = false;
    m_writeBehind = {};
    try {
        m_filePath = ConfinedPath::parse(path);
        if (!m_filePath.parent().isRoot())
            nestedTarget(m_filePath); // a file outside this stream's folders fails before its data comes
        // Beside the files of the chosen folder, where a stream after a kill finds it.
        m_file.emplace(m_root, ConfinedPath());
    } catch (const std::exception&) {
        qCritical() << "Failed to open target file:" << logText(path);
        throw;
    }
}

void HandleParseData::onNewDirectory(const FileMetadata& path)
{
    closeFile();
    try {
        const auto source = ConfinedPath::parse(path);
        const ConfinedPath target
            = create(source, EntryType::Directory,
                     [this](const ConfinedPath& at) -> std::optional<platform::FileIdentity> {
                         m_root.createFolder(at);
                         const std::optional<platform::EntryInfo> made = m_root.tryInfo(at);
                         return made ? std::optional(made->identity) : std::nullopt;
                     });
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
        m_file->file().writeAt(m_offset, data);
        m_writeBehind.wrote(m_file->file(), m_offset + data.size());
    } catch (const std::system_error&) {
        m_lost = true;
        qCritical() << "write length error";
        throw;
    }
    m_offset += data.size();
}

void HandleParseData::closeFile()
{
    if (!m_file)
        return;
    // Whatever fails on the way, the temporary file goes with it.
    platform::DurableFile file = *std::exchange(m_file, std::nullopt);
    try {
        m_writeBehind.finish();
        create(m_filePath, EntryType::File, [&](const ConfinedPath& target) {
            file.publish(target, ConfinedFolder::IfExists::Fail, platform::FolderSync::Later);
            return std::optional(file.identity());
        });
    } catch (const std::system_error& error) {
        m_lost = true;
        qCritical() << "Received file did not reach the disk:" << logText(error.what());
        throw;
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
            qCritical() << "Received folder did not reach the disk:" << logText(m_root.hostPath(folder))
                        << logText(error.what());
            throw;
        }
    }
}

void HandleParseData::dropUnfinished()
{
    if (m_file && !m_fileEnded)
        m_file.reset(); // the next stream removes a temporary file that cannot be removed now
}

bool HandleParseData::removeCreated()
{
    m_file.reset(); // it never had its name
    // What stays is kept, so that another try can remove it, and so is a folder that holds some of it.
    std::vector<Created> staying;
    for (; !m_created.empty(); m_created.pop_back()) {
        const Created& created = m_created.back();
        const QString inside = created.path.toString() + '/';
        const bool holdsStaying = std::ranges::any_of(
            staying, [&](const Created& entry) { return entry.path.toString().startsWith(inside); });
        if (!remove(created, "Cancelled") || holdsStaying)
            staying.insert(staying.begin(), created);
    }
    m_created = std::move(staying);
    return m_created.empty();
}

bool HandleParseData::remove(const Created& created, const char* transfer) const
{
    const auto& [path, identity] = created;
    if (!identity) {
        qWarning() << transfer << "transfer leaves" << logText(m_root.hostPath(path))
                   << "which it cannot tell from another";
        return false;
    }
    const std::optional<platform::EntryInfo> entry = m_root.tryInfo(path);
    if (!entry || entry->identity != *identity)
        return true;
    try {
        if (entry->isFolder)
            m_root.removeEmptyFolder(path);
        else
            m_root.removeFile(path);
        return true;
    } catch (const std::system_error& error) {
        qWarning() << transfer << "transfer leaves" << logText(m_root.hostPath(path))
                   << logText(error.what());
        // The user's own files keep a folder of the transfer, which is as it should be.
        return entry->isFolder && error.code() == std::errc::directory_not_empty;
    }
}

ConfinedPath HandleParseData::create(const ConfinedPath& source, EntryType type, const Creator& creator)
{
    // Nothing may fail between making the entry and recording it, or a removal would miss it.
    m_created.reserve(m_created.size() + 1);
    if (source.parent().isRoot()) {
        m_created.push_back(generateUniquePath(source.name(), type, creator));
    } else {
        const ConfinedPath target = nestedTarget(source);
        m_created.push_back({target, creator(target)});
    }
    return m_created.back().path;
}

HandleParseData::Created HandleParseData::generateUniquePath(const QString& name, EntryType type,
                                                             const Creator& creator) const
{
    // Creating is the test for a free name, so that nothing can slip in between the two.
    for (int number = 0;; ++number) {
        const ConfinedPath candidate
            = ConfinedPath() / (number == 0 ? name : numberedName(name, type, number));
        try {
            return {candidate, creator(candidate)};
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
