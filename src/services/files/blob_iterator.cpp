#include "services/files/blob_iterator.h"

#include <QDebug>

const InterfaceTable IBlobIterator::kTable{
    .descriptor = "66f4350584bd3a8071a00ff7772f1747c288b5aba357f943c66a396d4c2a27ab",
    .order = CallOrder::Arrival,
    .functions = {{1, &IBlobIterator::rewind}, {2, &IBlobIterator::nextBatch}, {3, &IBlobIterator::doClose}},
};

IBlobIterator::IBlobIterator(QSharedPointer<VBinder> binder, BlobRepository repository, QString prefix)
    : BinderHostObject(std::move(binder), kTable)
    , m_repository(std::move(repository))
    , m_prefix(std::move(prefix))
{
    rewind();
}

IBlobIterator::~IBlobIterator()
{
    qInfo() << "delete blob iterator";
}

void IBlobIterator::rewind()
{
    m_remainingShards = buildShardList();
    m_remainingNames.clear();
}

BlobsMetadata IBlobIterator::nextBatch()
{
    BlobsMetadata batch = takeFromShard();
    while (batch.items.isEmpty() && !m_remainingShards.isEmpty()) {
        m_shard = m_repository.path / m_remainingShards.takeFirst();
        m_remainingNames = m_repository.folder.listIfPresent(m_shard);
        batch = takeFromShard();
    }
    return batch;
}

QStringList IBlobIterator::buildShardList() const
{
    if (m_prefix.size() >= BlobRepository::kShardNameLength)
        return {m_repository.blobPath(m_prefix).parent().name()};

    QStringList shards = m_repository.folder.listIfPresent(m_repository.path);
    shards.removeIf([this](const QString& name) {
        return !name.startsWith(m_prefix) || !m_repository.folder.tryInfo(m_repository.path / name);
    });
    shards.sort(Qt::CaseInsensitive);
    return shards;
}

BlobsMetadata IBlobIterator::takeFromShard()
{
    BlobsMetadata batch;
    while (batch.items.size() < kBatchSize && !m_remainingNames.isEmpty()) {
        const QString name = m_remainingNames.takeFirst();
        if (!name.startsWith(m_prefix))
            continue;
        if (const std::optional<platform::EntryInfo> file = m_repository.folder.tryInfo(m_shard / name))
            batch.items.append({name, *file});
    }
    return batch;
}
