/*
 * Holds the records that describe repositories and blobs, and the lists that carry them. fields()
 * gives the values by position and without names, so their order and number must stay as they are
 * even if the members are rearranged.
 */
#pragma once

#include "binder/binder_data_interface.h"
#include "platform/regular_file.h"

class BackupRepoMetadata : public BinderRecord {
public:
    static constexpr auto kWireName = "40446f800622ce7bd4c35ab2e79f227f7c51db4f607169e12e4c95f4d27621f4";

    // Free space on the volume that holds the repository's folder, not the size of the repository.
    qint64 availableBytes = 0;
    QString id;
    qint64 modifiedTime = 0;

protected:
    /// The first field is reserved and never sent.
    QVariantList fields() const override { return {QVariant(), availableBytes, id, modifiedTime}; }
};

class BackupRepoList : public BinderList<BackupRepoMetadata> {
public:
    static constexpr auto kWireName = "ccaa388be786213323c69a7f664730e601d6f289000f1094e74ceefe89072ef8";
};

class BlobMetadata : public BinderRecord {
public:
    static constexpr auto kWireName = "9fe018f55caf951bcff062e3d1b408e84850c039ea66654c29e04d7cb0dc0e69";

    BlobMetadata() = default;
    BlobMetadata(QString blobName, const platform::EntryInfo& file)
        : name(std::move(blobName))
        , size(file.size)
        , modifiedTime(file.modifiedTime)
    {
    }

    QString name;
    qint64 size = 0;
    qint64 modifiedTime = 0;

protected:
    // No reserved place comes first here, unlike in BackupRepoMetadata.
    QVariantList fields() const override { return {name, size, modifiedTime}; }
};

class BlobsMetadata : public BinderList<BlobMetadata> {
public:
    static constexpr auto kWireName = "bcf0f214cc3958ffb86e0aabf0e83e10b3fcc7a0d7a0a44d0fdde74ecd3634e8";
};
