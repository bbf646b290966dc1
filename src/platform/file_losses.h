#pragma once

#include <QtGlobal>

#include <compare>

namespace platform {

/// Tells a file or folder from every other on the machine, also from one that has taken its name since,
/// where the file system records when each was born.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthNanoseconds = 0; ///< 0 where the file system does not say.

    bool isNone() const { return inode == 0; }
    auto operator<=>(const FileIdentity&) const = default;
};

/// What this process has heard that the disk lost: a write, a sync or a close of a file that failed, or a
/// sync of a folder's names. The kernel tells each loss to one sync only, so the next sync of the same file
/// would vouch for bytes that never arrived; whatever would vouch for a lost entry asks here first, from
/// any store, session or descriptor. A loss lasts until it is given up: the entry removed, emptied, or (a
/// folder) synced whole again. Every thread may use it.
namespace losses {

void markLost(const FileIdentity& entry);
bool isLost(const FileIdentity& entry);
void giveUp(const FileIdentity& entry);

/// Forgets every loss, as a new process knows of none: what a restart finds on the disk is all it has.
void forgetAll();

/// Syncs on their way in the background, which may yet find a loss that a later sync would not hear of.
void beginSync(const FileIdentity& file);
void endSync(const FileIdentity& file, bool failed);
/// Returns once no sync of the file runs in the background, which ends as the disk answers.
void awaitSyncs(const FileIdentity& file);

} // namespace losses
} // namespace platform
