#pragma once

#include "platform/confined_folder.h"

/// Where the files of one backup repository lie. A name that leads anywhere else throws.
struct BlobRepository {
    static constexpr qsizetype kShardNameLength = 2;
    /// Longer than any shard's name, so that no blob's file can lie in it.
    static constexpr QLatin1String kLossMarkFolder{".tarnix-losses"};

    platform::ConfinedFolder folder; ///< The backup folder.
    platform::ConfinedPath path;

    platform::ConfinedPath shardOf(const QString& name) const { return path / name.left(kShardNameLength); }
    platform::ConfinedPath blobPath(const QString& name) const { return shardOf(name) / name; }
    /// Where a blob is written until it is committed.
    platform::ConfinedPath draftPath(const QString& name) const { return shardOf(name) / ('.' + name); }
    /// Says that a blob's draft has lost some of what was written to it, for as long as that draft stays.
    platform::ConfinedPath lossMarkPath(const QString& name) const { return path / kLossMarkFolder / name; }

    /// Whether the draft of that identity has lost a write, as this process has heard or a mark on the
    /// disk says from an earlier run.
    bool isDraftLost(const QString& name, const platform::FileIdentity& draft) const;
    /// Remembers the loss across a restart. Throws std::system_error when the mark cannot be made.
    void markDraftLost(const QString& name, const platform::FileIdentity& draft) const;
    /// Once the draft has gone.
    void forgetDraftLoss(const QString& name) const;
};
