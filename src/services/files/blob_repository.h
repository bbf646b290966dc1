#pragma once

#include "platform/confined_folder.h"

/// Where the files of one backup repository lie. A name that leads anywhere else throws.
struct BlobRepository {
    static constexpr qsizetype kShardNameLength = 2;

    platform::ConfinedFolder folder; ///< The backup folder.
    platform::ConfinedPath path;

    platform::ConfinedPath shardOf(const QString& name) const { return path / name.left(kShardNameLength); }
    platform::ConfinedPath blobPath(const QString& name) const { return shardOf(name) / name; }
    /// Where a blob is written until it is committed.
    platform::ConfinedPath draftPath(const QString& name) const { return shardOf(name) / ('.' + name); }
};
