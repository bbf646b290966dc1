/*
 * Answers a device's calls on the folder that the host shares, where a document's id is its path
 * inside that folder. Ids pass through documentPath, and the folder comes from sharedFolder(),
 * which reads the configuration anew and throws while nothing is shared. Creating, deleting and
 * moving sync the folders whose names changed before they report success. Open files and iterators
 * are made through m_children, by which relocate() tells files their new path and
 * onSharedFolderClosing() releases them.
 */
#include "services/files/shared_folder_provider.h"

#include "core/config_manager.h"
#include "core/log_text.h"
#include "platform/durable_file.h"
#include "platform/posix/system_error.h"
#include "services/files/call_failure.h"
#include "services/files/fuse_file.h"
#include "services/files/shared_folder_iterator.h"

#include <QDir>
#include <QStorageInfo>

using platform::ConfinedFolder;
using platform::ConfinedPath;

const InterfaceTable ISharedFolderProvider::kTable{
    .descriptor = "com.varnel.vorda.sharedfolder.ISharedFolderProvider",
    .revision = kSharedFolderRevision,
    .functions = {
        {1, &ISharedFolderProvider::queryRoot},
        {2, &ISharedFolderProvider::queryDocument},
        {3, &ISharedFolderProvider::queryChildDocuments},
        {4, &ISharedFolderProvider::openDocument},
        {5, &ISharedFolderProvider::createDocument},
        {6, &ISharedFolderProvider::deleteDocument},
        {7, &ISharedFolderProvider::renameDocument},
        {8, &ISharedFolderProvider::moveDocument},
        {9, &ISharedFolderProvider::copyDocument},
        {10, &ISharedFolderProvider::queryChildDocumentsV2},
    },
};

namespace {

ConfinedFolder::Open accessFor(const QString& mode)
{
    // "rw" gives ReadWrite, "w" alone Write and "r" alone Read. Other letters are ignored, so
    // "rwt" opens like "rw" and nothing is emptied here.
    if (mode.contains('w'))
        return mode.contains('r') ? ConfinedFolder::Open::ReadWrite : ConfinedFolder::Open::Write;
    if (mode.contains('r'))
        return ConfinedFolder::Open::Read;
    throw std::invalid_argument("the mode asks for neither reading nor writing");
}

/// A document id, which never reaches the host's temporary files (platform::DurableFile): they are nobody's
/// documents, and would be taken away as left over.
ConfinedPath documentPath(const QString& id)
{
    ConfinedPath path = ConfinedPath::parse(id);
    // Each name on the path is tested, not just the last. The error is the one for a missing file,
    // so the device sees such an id as a document that does not exist.
    if (std::ranges::any_of(path.names(), &platform::DurableFile::isTemporaryName))
        platform::throwSystemError(ENOENT);
    return path;
}

/// Where a document of that name in the folder goes; a temporary name is refused as an id would be.
ConfinedPath documentIn(const ConfinedPath& folder, const QString& name)
{
    if (platform::DurableFile::isTemporaryName(name))
        platform::throwSystemError(EINVAL);
    return folder / name;
}

} // namespace

// The binder is copied into the base, not moved, because m_children needs it as well.
ISharedFolderProvider::ISharedFolderProvider(QSharedPointer<VBinder> binder, const ConfigManager* config)
    : BinderHostObject(binder, kTable)
    , m_config(config)
    , m_children(binder)
{
}

void ISharedFolderProvider::onSharedFolderClosing()
{
    // Waits for an open in progress, so that its file is among the children taken here and does
    // not outlive the closing.
    const std::lock_guard lock(m_openingMutex);
    for (const QSharedPointer<BinderHostObject>& child : m_children.takeAll()) {
        // Dropping the pointer would not close a file that something else still refers to, so
        // files are released explicitly.
        if (auto* file = qobject_cast<IFuseFile*>(child.data()))
            file->onRelease();
    }
}

RootMetadata ISharedFolderProvider::queryRoot() const
{
    RootMetadata root;
    // Space that this user can really fill; bytesFree could include blocks reserved for the
    // system.
    root.availableBytes = QStorageInfo(sharedFolder().root()).bytesAvailable();
    return root;
}

DocumentMetadata ISharedFolderProvider::queryDocument(const QString& documentId) const
{
    const ConfinedFolder root = sharedFolder();
    try {
        // This one call has always taken an id without its leading slash too.
        const auto path = documentPath(documentId.isEmpty() ? documentId : '/' + documentId);
        // The root has no name within itself, so it goes by the name of the host's directory.
        return {path.isRoot() ? QDir(root.root()).dirName() : path.name(), root.info(path)};
    } catch (const std::system_error&) {
        VBinder::setCallError(QStringLiteral("java.lang.IllegalArgumentException"), {});
        return failCall(qWarning() << "no file:" << logText(documentId));
    }
}

// Puts the whole folder into one reply, sorted by QString's case-sensitive order.
// queryChildDocumentsV2 gives batches in the order of the listing instead.
DocumentsMetadata ISharedFolderProvider::queryChildDocuments(const QString& folderId, const QString&) const
{
    const ConfinedFolder root = sharedFolder();
    try {
        const auto folder = documentPath(folderId);
        QStringList names = root.list(folder);
        names.sort();

        DocumentsMetadata children;
        for (const QString& name : names) {
            if (const auto document = DocumentMetadata::ofListed(root, folder / name))
                children.items.append(*document);
        }
        return children;
    } catch (const std::system_error& error) {
        const bool unreadable = error.code() == std::errc::permission_denied;
        return failCall(qWarning() << (unreadable ? "ONLYREAD:" : "ERROR PATH:") << logText(folderId));
    }
}

QSharedPointer<IFuseFile> ISharedFolderProvider::openDocument(const QString& documentId, const QString& mode)
{
    qInfo() << "create IFusefile object ==>" << logText(documentId) << "open mode" << mode;
    const std::lock_guard lock(m_openingMutex);
    const ConfinedFolder::Open access = accessFor(mode);
    // The place is taken before the file is opened, so a device at its limit opens nothing. It
    // passes to the IFuseFile, which keeps it until it closes.
    Allowance::Share share = binder()->openFiles().take();
    try {
        const ConfinedFolder root = sharedFolder();
        const ConfinedPath path = documentPath(documentId);
        // Both Write and ReadWrite make the object writable. If openFile throws, no object is
        // created and the share is given back as it goes out of scope.
        return m_children.create<IFuseFile>(root, path, root.openFile(path, access),
                                            access != ConfinedFolder::Open::Read, std::move(share));
    } catch (const std::system_error& error) {
        return failCall(qWarning() << "CreateFileW failed, err:" << error.code().value());
    }
}

QString ISharedFolderProvider::createDocument(const QString& folderId, const QString& mimeType,
                                              const QString& displayName) const
{
    const ConfinedFolder root = sharedFolder();
    // Outside the try, so a refused id or name leaves as its own exception and is not logged as a
    // failed creation.
    const ConfinedPath path = documentIn(documentPath(folderId), displayName);
    const bool isFolder = mimeType == QLatin1String(kFolderMimeType);
    try {
        // Stays empty for a folder, which is how removeMade tells which kind to remove.
        std::optional<platform::FileIdentity> file;
        if (isFolder)
            root.createFolder(path);
        else
            file = root.openFile(path, ConfinedFolder::Open::CreateNew).info().identity;
        try {
            // The id is returned only once the new name is on the disk, so a power cut cannot take
            // away a document that the device was told exists.
            root.syncFolder(path.parent());
        } catch (const std::system_error&) {
            // What the device is told was not made must not stay, so that it can make it again.
            removeMade(root, path, file);
            throw;
        }
        return path.toString();
    } catch (const std::system_error& error) {
        if (isFolder)
            return failCall(qWarning() << "creat dir filed:===>" << logText(root.hostPath(path)));
        return failCall(qWarning() << "creat filed:" << logText(error.what()));
    }
}

void ISharedFolderProvider::deleteDocument(const QString& documentId) const
{
    const ConfinedFolder root = sharedFolder();
    const auto path = documentPath(documentId);
    if (!root.tryInfo(path)) {
        failCall(qInfo() << "remove path is none");
        return;
    }
    root.removeFile(path);
    // Without this a power cut could bring back a document that the device was told is gone.
    root.syncFolder(path.parent());
}

QString ISharedFolderProvider::renameDocument(const QString& documentId, const QString& displayName) const
{
    const auto path = documentPath(documentId);
    // The new name comes from the device and needs the check in documentIn. moveDocument keeps the
    // old name, which documentPath has already checked.
    return relocate(path, documentIn(path.parent(), displayName));
}

QString ISharedFolderProvider::moveDocument(const QString& sourceDocumentId, const QString&,
                                            const QString& targetParentDocumentId) const
{
    const auto path = documentPath(sourceDocumentId);
    return relocate(path, documentPath(targetParentDocumentId) / path.name());
}

QString ISharedFolderProvider::copyDocument(const QString&, const QString&) const
{
    // The protocol has no copying on the host, and says so by an empty id.
    sharedFolder();
    return {};
}

QSharedPointer<ISharedFolderIterator> ISharedFolderProvider::queryChildDocumentsV2(const QString& folderId,
                                                                                   const QString&)
{
    qInfo() << "==create Iterator object==";
    const std::lock_guard lock(m_openingMutex);
    // The iterator opens its listing while it is constructed, so an unreadable folder or a spent
    // allowance fails this call and not the first batch.
    return m_children.create<ISharedFolderIterator>(sharedFolder(), documentPath(folderId));
}

ConfinedFolder ISharedFolderProvider::sharedFolder() const
{
    // Read on each call, so a change of folder or a stop of sharing counts from the next call.
    // Files and iterators already handed out keep the root they were made with.
    const QString path = m_config->getShareFolderPath();
    if (!m_config->getShareFolderState() || path.isEmpty())
        throw std::runtime_error("no folder is shared");
    return ConfinedFolder(path);
}

// Undoes a creation whose folder sync failed. Its own system errors are only logged, so that the
// caller can rethrow the sync's error.
void ISharedFolderProvider::removeMade(const ConfinedFolder& root, const ConfinedPath& path,
                                       std::optional<platform::FileIdentity> file)
{
    try {
        if (!file) {
            // Removes only an empty folder, so one that has gained content meanwhile stays.
            root.removeEmptyFolder(path);
        } else if (const std::optional<platform::EntryInfo> entry = root.tryInfo(path);
                   entry && entry->identity == *file && entry->size == 0) {
            // Reached only if the name still leads to the file just made and that file is still
            // empty; a replacement or data written since is kept.
            root.removeFile(path);
        }
    } catch (const std::system_error& error) {
        qWarning() << "Failed creation leaves" << logText(root.hostPath(path)) << logText(error.what());
    }
}

// Shared by rename and move. Ids are paths, so the entry and all that lies below it get new ids,
// and the caller must go on with the returned one.
QString ISharedFolderProvider::relocate(const ConfinedPath& from, const ConfinedPath& to) const
{
    const ConfinedFolder root = sharedFolder();
    root.info(from); // what the device cannot see, it cannot move either
    // A name already taken at the target fails the call, so nothing is overwritten.
    root.rename(from, to, ConfinedFolder::IfExists::Fail);
    // Before the syncs, whose failure is then that of the files that the device holds open in it.
    m_children.forEach<IFuseFile>([&](IFuseFile& file) { file.followMove(from, to); });
    // The new name first, so that a power cut between the two syncs cannot lose the entry.
    root.syncFolder(to.parent());
    // Renaming "/a/x" to "/a/y" syncs "/a" once; moving it to "/b/x" syncs "/b" and then "/a".
    if (from.parent().toString() != to.parent().toString())
        root.syncFolder(from.parent());
    return to.toString();
}
