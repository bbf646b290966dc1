#pragma once

#include "binder/allowance.h"
#include "binder/binder_host_object.h"
#include "services/files/backup_metadata.h"
#include "services/files/blob_repository.h"

/// Lists the files of a repository whose names begin with a prefix, shard by shard, reading no
/// further ahead than a batch. While it is in a shard, it holds that open, as one of the session's
/// open files. Drafts are among the files, under their names with a leading dot. Its calls run
/// one at a time.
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

    /// False at the end.
    bool openNextShard();
    std::optional<QString> nextShardName() const;
    BlobsMetadata takeFromShard();

    struct Reading {
        platform::FolderListing listing;
        Allowance::Share share;
    };

    const BlobRepository m_repository;
    const QString m_prefix;
    std::optional<QString> m_shardName; ///< None before the first shard.
    platform::ConfinedPath m_shard;
    std::optional<Reading> m_reading; ///< Of m_shard, until its end.
};
