#include "services/files/blob_storage_provider.h"

#include "core/log_text.h"
#include "platform/durable_file.h"
#include "services/files/blob_iterator.h"
#include "services/files/call_failure.h"

#include <algorithm>

using platform::ConfinedFolder;
using platform::ConfinedPath;

namespace {

/// The draft that an upload wrote to has been removed, or another file has taken its name, so the
/// pieces that went into it are not where a commit would take them from.
class DraftLost : public std::runtime_error {
public:
    DraftLost()
        : std::runtime_error("the blob's draft was removed or replaced while it was written")
    {
    }
};

void markLostBeside(const BlobRepository& repository, const QString& name,
                    const platform::FileIdentity& draft)
{
    try {
        repository.markDraftLost(name, draft);
    } catch (const std::system_error& error) {
        // This process still knows of it.
        qCritical() << "The loss of a blob draft cannot be marked beside it:" << logText(name)
                    << logText(error.what());
    }
}

} // namespace

const InterfaceTable IBlobStorageProvider::kTable{
    .descriptor = "aae1684c99baddd9aee61d298f9cd16c00234a6a6a7574ed4818c245f8ede5f9",
    .order = CallOrder::Arrival,
    .functions = {
        {1, &IBlobStorageProvider::getBlobData},
        {2, &IBlobStorageProvider::getBlobMetadata},
        {3, &IBlobStorageProvider::createBlobIterator},
        {4, &IBlobStorageProvider::putBlobData},
        {5, &IBlobStorageProvider::commitBlob},
        {6, &IBlobStorageProvider::sync},
        {7, &IBlobStorageProvider::deleteBlob},
    },
};

IBlobStorageProvider::IBlobStorageProvider(QSharedPointer<VBinder> binder, BlobRepository repository)
    : BinderHostObject(binder, kTable)
    , m_repository(std::move(repository))
    , m_iterators(binder)
{
    try {
        platform::DurableFile::removeAbandoned(m_repository.folder,
                                               m_repository.path / BlobRepository::kLossMarkFolder);
    } catch (const std::system_error& error) {
        qWarning() << "Left-over files of lost blob drafts stay:" << logText(error.what());
    }
}

IBlobStorageProvider::~IBlobStorageProvider()
{
    qInfo() << "Blob provider release";
    for (auto& [name, upload] : m_uploads) {
        closeDraft(name);
        // Another store would take a draft with a gap for a whole attempt, and commit the gap as zeros.
        if (upload.failed || !upload.firstGap())
            continue;
        try {
            removeDraft(name, upload);
        } catch (const std::system_error& error) {
            qWarning() << "remove unfinished blob draft failed:" << logText(name) << logText(error.what());
        }
    }
}

QByteArray IBlobStorageProvider::getBlobData(const QString& name, qint64 offset, int size) const
{
    const ConfinedPath path = m_repository.blobPath(name);
    try {
        return m_repository.folder.openFile(path, ConfinedFolder::Open::Read).readAt(offset, size);
    } catch (const std::system_error& error) {
        return failCall(qCritical() << "Get blob data open failed : "
                                    << logText(m_repository.folder.hostPath(path)) << logText(error.what()));
    }
}

BlobMetadata IBlobStorageProvider::getBlobMetadata(const QString& name) const
{
    const ConfinedPath path = m_repository.blobPath(name);
    if (const std::optional<platform::EntryInfo> blob = m_repository.folder.tryInfo(path))
        return {name, *blob};
    return failCall(qCritical() << "Get blob meta data failed: cannot find "
                                << logText(m_repository.folder.hostPath(path)));
}

QSharedPointer<IBlobIterator> IBlobStorageProvider::createBlobIterator(const QString& prefix)
{
    qInfo() << "Create blob iterator";
    return m_iterators.create<IBlobIterator>(m_repository, prefix);
}

void IBlobStorageProvider::putBlobData(const QString& name, qint64 offset, const QByteArray& data)
{
    auto known = m_uploads.find(name);
    if (known == m_uploads.end())
        known = m_uploads.emplace(name, uploadOfDraft(name)).first;
    if (offset == 0 && known->second.failed) {
        // A draft that lost a write, here or in another store or run, would be committed with the loss: a new
        // upload from the start gives it up, and it goes first, or this piece fails too.
        closeDraft(name);
        removeDraft(name, known->second);
        known->second = uploadOfDraft(name);
    }
    Upload& upload = known->second;
    if (upload.failed)
        throw std::runtime_error("an earlier piece of the blob was not written, or the disk lost it");

    try {
        OpenDraft& draft = draftOf(name, upload);
        draft.file.writeAt(offset, data);
        if (!data.isEmpty()) {
            upload.addWritten(offset, offset + data.size());
            upload.size = std::max<qint64>(upload.size, offset + data.size());
        }
        upload.writeBehind.wrote(draft.file, upload.size);
        if (!draft.share && !closeDraft(name)) {
            failCall(qCritical() << "put blob data failed: the draft did not close");
            return;
        }
    } catch (const DraftLost& error) {
        // Whatever has the name now is not this upload's, so it stays.
        failCall(qCritical() << "put blob data failed:" << logText(error.what()));
        upload.failed = true;
        m_openDrafts.erase(name);
        return;
    } catch (const std::system_error& error) {
        failCall(qCritical() << "put blob data failed: open file failed==>" << logText(error.what()));
        return abandonUpload(name);
    }
    m_shardsToSync.insert(m_repository.blobPath(name).parent().name());
}

BlobMetadata IBlobStorageProvider::commitBlob(const QString& name)
{
    const ConfinedFolder& folder = m_repository.folder;
    const ConfinedPath draftPath = m_repository.draftPath(name);
    const ConfinedPath blobPath = m_repository.blobPath(name);
    const auto known = m_uploads.find(name);
    const bool isKnown = known != m_uploads.end();
    const std::optional<platform::EntryInfo> named = folder.tryInfo(draftPath);
    if ((isKnown && known->second.failed) || !named)
        return failCall(qCritical().nospace() << "commit blob failed : cannot find file("
                                              << logText(folder.hostPath(draftPath)) << ")");
    if (isKnown && known->second.identity != named->identity) {
        known->second.failed = true;
        closeDraft(name);
        return failCall(qCritical().nospace() << "commit blob failed : " << DraftLost().what() << " ("
                                              << logText(folder.hostPath(draftPath)) << ")");
    }
    // A store or a run that wrote the draft may have heard of a loss that this one would not hear again.
    if (m_repository.isDraftLost(name, named->identity)) {
        if (isKnown)
            known->second.failed = true;
        return failCall(qCritical().nospace()
                        << "commit blob failed : the disk lost a write to " << folder.hostPath(draftPath));
    }
    if (const auto gap = isKnown ? known->second.firstGap() : std::nullopt)
        return failCall(qCritical().nospace()
                        << "commit blob failed : no piece wrote bytes " << gap->first << " to " << gap->second
                        << " of " << logText(folder.hostPath(draftPath)));

    auto open = m_openDrafts.extract(name);
    std::optional<platform::RegularFile> draft;
    try {
        draft = open ? std::move(open.mapped().file) : openDraft(name);
        if (isKnown) {
            known->second.writeBehind.finish();
            draft->resize(known->second.size);
        }
        platform::publishFile(draft, named->identity, folder, draftPath, blobPath,
                              ConfinedFolder::IfExists::Replace, platform::FolderSync::Later);
    } catch (const std::system_error&) {
        // A second sync would succeed although the data is lost.
        if (platform::losses::isLost(named->identity)) {
            if (!isKnown)
                m_uploads.emplace(name, uploadOfDraft(name));
            abandonUpload(name);
        }
        throw;
    }
    m_uploads.erase(name);
    // Until the folder has been synced, here or by a later sync().
    m_shardsToSync.insert(blobPath.parent().name());
    folder.syncFolder(blobPath.parent());
    m_shardsToSync.remove(blobPath.parent().name());
    return {name, folder.info(blobPath)};
}

void IBlobStorageProvider::sync()
{
    qInfo() << "IBlobStorageProvider[=func 6=]:sync";
    for (auto& [name, upload] : m_uploads) {
        try {
            upload.writeBehind.finish();
            // What is kept open holds the pieces wherever its name has gone. Another store of the
            // same repository may have committed one.
            if (const auto open = m_openDrafts.find(name); open != m_openDrafts.end())
                open->second.file.sync();
            else if (m_repository.folder.tryInfo(m_repository.draftPath(name)))
                openDraft(name).sync();
        } catch (const std::system_error&) {
            abandonUpload(name);
            throw;
        }
    }
    // A shard is forgotten only once it has reached the disk, so that a failure fails the next sync too.
    for (auto shard = m_shardsToSync.begin(); shard != m_shardsToSync.end();) {
        m_repository.folder.syncFolder(m_repository.path / *shard);
        shard = m_shardsToSync.erase(shard);
    }
    syncLostFolders();
}

void IBlobStorageProvider::syncLostFolders() const
{
    const ConfinedFolder& folder = m_repository.folder;
    const auto syncIfLost = [&](const ConfinedPath& path) {
        try {
            folder.syncFolderIfLost(path);
        } catch (const std::system_error& error) {
            // Not a folder, or gone meanwhile: then it holds nothing that a sync would vouch for.
            if (error.code() != std::errc::not_a_directory && !platform::isMissing(error))
                throw;
        }
    };
    syncIfLost(m_repository.path);
    for (const QString& name : folder.listIfPresent(m_repository.path))
        syncIfLost(m_repository.path / name);
}

void IBlobStorageProvider::deleteBlob(const QString& name)
{
    qInfo() << "delete blob file : " << logText(name);
    const ConfinedPath path = m_repository.blobPath(name);
    try {
        m_repository.folder.removeFile(path);
        m_shardsToSync.insert(path.parent().name());
    } catch (const std::system_error& error) {
        if (!platform::isMissing(error))
            throw;
    }
}

platform::RegularFile IBlobStorageProvider::openDraft(const QString& name) const
{
    return m_repository.folder.openFile(m_repository.draftPath(name), ConfinedFolder::Open::Write);
}

IBlobStorageProvider::OpenDraft& IBlobStorageProvider::draftOf(const QString& name, Upload& upload)
{
    const ConfinedFolder& folder = m_repository.folder;
    const ConfinedPath path = m_repository.draftPath(name);
    if (const auto open = m_openDrafts.find(name); open != m_openDrafts.end()) {
        // One look at the name per piece, where opening it again took three calls and a close.
        const std::optional<platform::EntryInfo> named = folder.tryInfo(path);
        if (!named || named->identity != upload.identity)
            throw DraftLost();
        open->second.lastUse = ++m_uses;
        return open->second;
    }

    std::optional<platform::RegularFile> file;
    if (upload.identity.isNone()) {
        folder.ensureFolder(path.parent());
        file = folder.openFile(path, ConfinedFolder::Open::WriteOrCreate);
        upload.identity = file->info().identity;
    } else {
        try {
            file = folder.openFile(path, ConfinedFolder::Open::Write);
        } catch (const std::system_error& error) {
            if (platform::isMissing(error))
                throw DraftLost();
            throw;
        }
        if (file->info().identity != upload.identity)
            throw DraftLost();
    }
    OpenDraft draft{std::move(*file), shareForDraft(), ++m_uses};
    return m_openDrafts.insert_or_assign(name, std::move(draft)).first->second;
}

std::optional<Allowance::Share> IBlobStorageProvider::shareForDraft()
{
    if (m_openDrafts.size() >= kMaxOpenDrafts) {
        const auto oldest = std::ranges::min_element(m_openDrafts, {},
                                                     [](const auto& entry) { return entry.second.lastUse; });
        // A close that fails fails that draft's upload, which its next piece or its commit tells.
        const QString name = oldest->first;
        closeDraft(name);
    }
    // Only from the first half of the session's open files, so that the device's own opens seldom
    // find the rest held by drafts, which can as well be opened for each piece.
    Allowance& openFiles = binder()->openFiles();
    if (openFiles.held() >= openFiles.limit() / 2)
        return std::nullopt;
    return openFiles.tryTake();
}

IBlobStorageProvider::Upload IBlobStorageProvider::uploadOfDraft(const QString& name) const
{
    // As soon as a sync on the way fails, should the program end before anybody asks.
    const auto markLoss = [repository = m_repository, name](const platform::FileIdentity& draft) {
        markLostBeside(repository, name, draft);
    };
    Upload upload{WriteBehind(markLoss)};
    if (const std::optional<platform::EntryInfo> draft
        = m_repository.folder.tryInfo(m_repository.draftPath(name))) {
        upload.addWritten(0, draft->size);
        upload.identity = draft->identity;
        upload.failed = m_repository.isDraftLost(name, draft->identity);
    }
    return upload;
}

bool IBlobStorageProvider::closeDraft(const QString& name)
{
    auto open = m_openDrafts.extract(name);
    if (!open)
        return true;
    const platform::FileIdentity identity = open.mapped().file.identity();
    try {
        open.mapped().file.close();
        return true;
    } catch (const std::system_error& error) {
        qCritical() << "blob draft did not close, and has lost a write:" << logText(name)
                    << logText(error.what());
        if (const auto upload = m_uploads.find(name); upload != m_uploads.end())
            upload->second.failed = true;
        markLost(name, identity);
        return false;
    }
}

void IBlobStorageProvider::abandonUpload(const QString& name)
{
    // The draft goes too, so that no other store or session can commit it with a piece missing.
    const auto known = m_uploads.find(name);
    if (known == m_uploads.end())
        return;
    Upload& upload = known->second;
    upload.failed = true;
    closeDraft(name);
    try {
        removeDraft(name, upload);
    } catch (const std::system_error&) {
        if (!upload.identity.isNone() && platform::losses::isLost(upload.identity))
            markLost(name, upload.identity);
        throw;
    }
}

void IBlobStorageProvider::removeDraft(const QString& name, const Upload& upload) const
{
    // A draft that has another identity is not this upload's: another store or session made it since.
    const ConfinedPath path = m_repository.draftPath(name);
    const std::optional<platform::EntryInfo> draft = m_repository.folder.tryInfo(path);
    if (draft && !upload.identity.isNone() && draft->identity == upload.identity) {
        m_repository.folder.removeFile(path);
        m_repository.forgetDraftLoss(name);
    }
}

void IBlobStorageProvider::markLost(const QString& name, const platform::FileIdentity& draft) const
{
    markLostBeside(m_repository, name, draft);
}

void IBlobStorageProvider::Upload::addWritten(qint64 start, qint64 end)
{
    if (start >= end)
        return;
    auto next = written.upper_bound(start);
    if (next != written.begin() && std::prev(next)->second >= start) {
        const auto touched = std::prev(next);
        start = touched->first;
        end = std::max(end, touched->second);
        written.erase(touched);
    }
    for (; next != written.end() && next->first <= end; next = written.erase(next))
        end = std::max(end, next->second);
    written.emplace(start, end);
}

std::optional<std::pair<qint64, qint64>> IBlobStorageProvider::Upload::firstGap() const
{
    qint64 reached = 0;
    for (const auto& [start, end] : written) {
        if (start > reached)
            return std::pair{reached, start};
        reached = end;
    }
    return std::nullopt;
}
