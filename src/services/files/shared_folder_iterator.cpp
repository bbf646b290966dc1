#include "services/files/shared_folder_iterator.h"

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
    m_remainingNames = m_root.listIfPresent(m_folder);
}

DocumentsMetadata ISharedFolderIterator::nextBatch()
{
    DocumentsMetadata batch;
    while (batch.items.size() < kBatchSize && !m_remainingNames.isEmpty()) {
        if (const auto document = DocumentMetadata::ofListed(m_root, m_folder / m_remainingNames.takeFirst()))
            batch.items.append(*document);
    }
    return batch;
}
