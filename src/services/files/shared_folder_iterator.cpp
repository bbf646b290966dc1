/*
 * Hands out a folder's entries in batches from a listing that stays open between calls. rewind()
 * opens the listing along with its place among the open files, and nextBatch() drops both when the
 * names run out, after which batches are empty until another rewind().
 */
#include "services/files/shared_folder_iterator.h"

#include "binder/vbinder.h"

const InterfaceTable ISharedFolderIterator::kTable{
    .descriptor = "com.varnel.vorda.sharedfolder.ISharedFolderIterator",
    .revision = kSharedFolderRevision,
    .order = CallOrder::Arrival,
    .functions = {
        {1, &ISharedFolderIterator::rewind},
        {2, &ISharedFolderIterator::nextBatch},
        {3, &ISharedFolderIterator::doClose},
    },
};

ISharedFolderIterator::ISharedFolderIterator(QSharedPointer<VBinder> binder, platform::ConfinedFolder root,
                                             platform::ConfinedPath folder)
    : BinderHostObject(std::move(binder), kTable)
    , m_root(std::move(root))
    , m_folder(std::move(folder))
{
    rewind();
}

void ISharedFolderIterator::rewind()
{
    m_reading.reset(); // its place among the open files is free for the next listing
    Allowance::Share share = binder()->openFiles().take();
    try {
        m_reading = Reading{m_root.openListing(m_folder), std::move(share)};
    } catch (const std::system_error& error) {
        // A missing folder leaves m_reading empty, so the first batch is already the end.
        if (!platform::isMissing(error))
            throw;
    }
}

DocumentsMetadata ISharedFolderIterator::nextBatch()
{
    DocumentsMetadata batch;
    // Skipped names do not count, so a batch under 128 items means the end was reached.
    while (m_reading && batch.items.size() < kBatchSize) {
        const std::optional<QString> name = m_reading->listing.next();
        if (!name)
            m_reading.reset();
        else if (const auto document = DocumentMetadata::ofListed(m_root, m_folder / *name))
            batch.items.append(*document);
    }
    return batch;
}
