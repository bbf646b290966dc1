#pragma once

#include "binder/binder_host_object.h"
#include "binder/child_objects.h"
#include "services/files/document_metadata.h"

#include <mutex>

class ConfigManager;
class IFuseFile;
class ISharedFolderIterator;

/// Lets the device browse and change the folder that the user shares with it. A document id is a
/// path like "/photos/a.jpg", and "/" is the folder itself. The settings are read at each call, and
/// every call fails while sharing is off or no folder is chosen. A change of names is answered once the
/// folders that hold them have reached the disk.
class ISharedFolderProvider : public BinderHostObject {
    Q_OBJECT

public:
    /// `config` must outlive the endpoint's session.
    ISharedFolderProvider(QSharedPointer<VBinder> binder, const ConfigManager* config);

    /// Closes the open files, and takes them and the iterators away from the device.
    void onSharedFolderClosing();

private:
    static const InterfaceTable kTable;

    RootMetadata queryRoot() const;
    DocumentMetadata queryDocument(const QString& documentId) const;
    DocumentsMetadata queryChildDocuments(const QString& folderId, const QString& sortOrder) const;
    QSharedPointer<IFuseFile> openDocument(const QString& documentId, const QString& mode);
    QString createDocument(const QString& folderId, const QString& mimeType,
                           const QString& displayName) const;
    void deleteDocument(const QString& documentId) const;
    QString renameDocument(const QString& documentId, const QString& displayName) const;
    QString moveDocument(const QString& sourceDocumentId, const QString& sourceParentDocumentId,
                         const QString& targetParentDocumentId) const;
    QString copyDocument(const QString& sourceDocumentId, const QString& targetParentDocumentId) const;
    QSharedPointer<ISharedFolderIterator> queryChildDocumentsV2(const QString& folderId,
                                                                const QString& sortOrder);

    platform::ConfinedFolder sharedFolder() const;
    QString relocate(const platform::ConfinedPath& from, const platform::ConfinedPath& to) const;
    /// Removes what a creation made, a folder if empty, else the file of that identity if still empty.
    static void removeMade(const platform::ConfinedFolder& root, const platform::ConfinedPath& path,
                           std::optional<platform::FileIdentity> file);

    const ConfigManager* const m_config;
    /// Held from reading the settings until a child is kept, so that none survives the closing.
    std::mutex m_openingMutex;
    ChildObjects m_children;
};
