#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"
#include "services/files/document_metadata.h"

/// Lists one folder of the shared folder in batches, reading no further ahead than a batch. Until
/// it reaches the end, it holds the folder open, as one of the session's open files. Its calls run
/// one at a time.
class ISharedFolderIterator : public BinderHostObject {
    Q_OBJECT

public:
    static constexpr qsizetype kBatchSize = 128;

    /// A folder that does not exist is empty; one that may not be read throws, and so does one
    /// more open file than the device may have.
    ISharedFolderIterator(QSharedPointer<VBinder> binder, platform::ConfinedFolder root,
                          platform::ConfinedPath folder);

private:
    static const InterfaceTable kTable;

    void rewind();
    /// Empty at the end.
    DocumentsMetadata nextBatch();
    void doClose() {}

    struct Reading {
        platform::FolderListing listing;
        Allowance::Share share;
    };

    const platform::ConfinedFolder m_root;
    const platform::ConfinedPath m_folder;
    std::optional<Reading> m_reading; ///< None once the end is reached.
};
