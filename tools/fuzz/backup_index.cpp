// The input is the index file of a backup folder, which is read and then merged into.

#include "services/files/backup_index.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/watched_folder.h"
#include "support/files.h"

#include <QDataStream>
#include <QDir>

namespace {

void run(ByteView input)
{
    const WatchedFolder folder;
    folder.addLinkOut("link");
    QDir(folder.path()).mkdir("old");
    QDir(folder.path()).mkdir("new");
    // Only "old" and "new" are folders here; the index may name them, the link or anything else.
    writeFile(folder.path() + "/Tarnix-Backup.repo", toByteArray(input));

    const BackupIndex index{platform::ConfinedFolder(folder.path())};
    const QStringList stored = index.load();
    const QStringList merged = index.merge({"new"});
    check(merged.contains("new"), "a repository can be added, whatever the index held");
    // The comparison works both ways: merging may neither drop "old" nor add it when the index did
    // not name it.
    check(merged.contains("old") == stored.contains("old"), "no repository is forgotten");
    check(std::all_of(merged.begin(), merged.end(), BackupIndex::isValidRepoId), "every id is one name");
    check(index.load() == merged, "what was merged is read back");
}

QByteArray indexOf(const QStringList& ids)
{
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    stream << ids;
    return content;
}

QByteArrayList seeds()
{
    // The third list mixes "old" with names that are no plain existing folder: one that is gone, a
    // null string, the parent, a link and a path through that link.
    return {indexOf({}), indexOf({"old", "new"}),
            indexOf({"gone", "old", QString(), "..", "link", "link/inside"})};
}

} // namespace

const FuzzTarget kBackupIndex{"backup_index", run, seeds};
