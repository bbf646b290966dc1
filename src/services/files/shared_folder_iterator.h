#pragma once

#include "binder/binder_host_object.h"
#include "services/files/document_metadata.h"

/// Lists one folder of the shared folder in batches. Its calls run one at a time.
class ISharedFolderIterator : public BinderHostObject {
    Q_OBJECT

public:
    static constexpr qsizetype kBatchSize = 128;

    /// A folder that does not exist is empty; one that may not be read throws.
    ISharedFolderIterator(QSharedPointer<VBinder> binder, platform::ConfinedFolder root,
                          platform::ConfinedPath folder);

private:
    static const InterfaceTable kTable;

    void rewind();
    /// Empty at the end.
    DocumentsMetadata nextBatch();
    void doClose() {}

    const platform::ConfinedFolder m_root;
    const platform::ConfinedPath m_folder;
    QStringList m_remainingNames;
};
