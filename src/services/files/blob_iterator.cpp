/*
 * Hands out a repository's files in batches. nextBatch() reads on in the open shard through
 * takeFromShard() and moves on with openNextShard() when that yields nothing. The position lies in
 * m_shardName and m_reading, which change without a lock, so the calls depend on the arrival order
 * that kTable asks for.
 */
#include "services/files/blob_iterator.h"

#include "binder/vbinder.h"

#include <QDebug>

namespace {

/// The order of the shards: by name regardless of case, and by case where that ties.
bool comesBefore(const QString& first, const QString& second)
{
    const int regardlessOfCase = QString::compare(first, second, Qt::CaseInsensitive);
    // Two different names must not tie, or nextShardName() would pass over one of them: AB and ab
    // are equal regardless of case, and the second comparison puts AB first.
    return regardlessOfCase != 0 ? regardlessOfCase < 0 : first < second;
}

} // namespace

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
    m_reading.reset();
    m_shardName.reset();
}

BlobsMetadata IBlobIterator::nextBatch()
{
    BlobsMetadata batch = takeFromShard();
    // An empty batch means the end, so shards without a match are skipped here. A shard with 130
    // matches gives 128, then 2, and the call after that goes on to another shard.
    while (batch.items.isEmpty() && openNextShard())
        batch = takeFromShard();
    return batch;
}

bool IBlobIterator::openNextShard()
{
    m_reading.reset();
    const std::optional<QString> name = nextShardName();
    if (!name)
        return false;
    // Noted before the opening, so that a shard that has vanished meanwhile is passed over and not
    // chosen again.
    m_shardName = name;
    m_shard = m_repository.path / *name;

    Allowance::Share share = binder()->openFiles().take();
    try {
        m_reading = Reading{m_repository.folder.openListing(m_shard), std::move(share)};
    } catch (const std::system_error& error) {
        if (!platform::isMissing(error))
            throw;
    }
    return true;
}

std::optional<QString> IBlobIterator::nextShardName() const
{
    // A prefix this long fixes the shard: abc can match in ab alone, which is visited once.
    if (m_prefix.size() >= BlobRepository::kShardNameLength) {
        if (m_shardName)
            return std::nullopt;
        return m_repository.blobPath(m_prefix).parent().name();
    }

    // The next in the order of names, found afresh each time, so that no list of them is kept.
    std::optional<QString> next;
    try {
        platform::FolderListing shards = m_repository.folder.openListing(m_repository.path);
        while (const std::optional<QString> name = shards.next()) {
            // With shards 0a, 7f and c3 and 0a done, 7f is chosen, whatever order the listing has
            // them in.
            const bool isCandidate = name->startsWith(m_prefix) && *name != BlobRepository::kLossMarkFolder
                                     && (!m_shardName || comesBefore(*m_shardName, *name))
                                     && (!next || comesBefore(*name, *next));
            if (isCandidate && m_repository.folder.tryInfo(m_repository.path / *name))
                next = name;
        }
    } catch (const std::system_error& error) {
        if (!platform::isMissing(error))
            throw;
    }
    return next;
}

BlobsMetadata IBlobIterator::takeFromShard()
{
    BlobsMetadata batch;
    while (m_reading && batch.items.size() < kBatchSize) {
        const std::optional<QString> name = m_reading->listing.next();
        if (!name) {
            m_reading.reset();
        } else if (name->startsWith(m_prefix)) {
            // A file removed since the listing named it is left out and takes no place in the
            // batch.
            if (const std::optional<platform::EntryInfo> file = m_repository.folder.tryInfo(m_shard / *name))
                batch.items.append({*name, *file});
        }
    }
    return batch;
}
