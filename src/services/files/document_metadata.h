#pragma once

#include "binder/binder_data_interface.h"
#include "binder/interface_table.h"
#include "platform/confined_folder.h"

constexpr auto kFolderMimeType = "vnd.android.document/directory";
/// The same for all three interfaces of the shared folder.
constexpr ReferenceRevision kSharedFolderRevision{.number = 2, .sinceBusinessVersion = 14};

class RootMetadata : public BinderRecord {
public:
    static constexpr auto kWireName = "com.varnel.vorda.sharedfolder.RootMetadata";

    qint64 availableBytes = 0;

protected:
    QVariantList fields() const override { return {availableBytes}; }
};

/// One file or folder of the shared folder.
class DocumentMetadata : public BinderRecord {
public:
    static constexpr auto kWireName = "com.varnel.vorda.sharedfolder.DocumentMetadata";

    DocumentMetadata() = default;
    DocumentMetadata(const QString& name, const platform::EntryInfo& entry);

    /// Nothing for an entry that listings leave out: one that is hidden, has gone, is neither a file
    /// nor a folder, or is a link that leads out of the shared folder.
    static std::optional<DocumentMetadata> ofListed(const platform::ConfinedFolder& root,
                                                    const platform::ConfinedPath& path);

    QString mimeType;
    QString displayName;
    qint64 lastModified = 0;
    int flags = 0;
    qint64 size = 0;
    QString fileName;

protected:
    QVariantList fields() const override
    {
        return {mimeType, displayName, lastModified, flags, size, fileName};
    }
};

class DocumentsMetadata : public BinderList<DocumentMetadata> {
public:
    static constexpr auto kWireName = "com.varnel.vorda.sharedfolder.DocumentsMetadata";
};
