#pragma once

#include "binder/binder_host_object.h"
#include "services/files/backup_metadata.h"
#include "services/files/blob_repository.h"

/// Lists the files of a repository whose names begin with a prefix, shard by shard. Drafts are
/// among them, under their names with a leading dot. Its calls run one at a time.
class IBlobIterator : public BinderHostObject {
    Q_OBJECT

public:
    static constexpr qsizetype kBatchSize = 128;

    IBlobIterator(QSharedPointer<VBinder> binder, BlobRepository repository, QString prefix);
    ~IBlobIterator() override;

private:
    static const InterfaceTable kTable;

    void rewind();
    /// From one shard, and empty only at the end.
    BlobsMetadata nextBatch();
    void doClose() {}

    QStringList buildShardList() const;
    BlobsMetadata takeFromShard();

    const BlobRepository m_repository;
    const QString m_prefix;
    QStringList m_remainingShards;
    platform::ConfinedPath m_shard;
    QStringList m_remainingNames; ///< Of m_shard.
};
