/*
 * Plays the stick towards the backup service and its blob stores, and compares the answers with
 * the files left on disk. Put writes pieces of a blob into a draft, a file with a leading dot in a
 * shard folder named after the blob's first two characters, and Commit turns that draft into the
 * blob. Many tests put a full, failing or stalled disk in a scope of its own, so that the disk
 * works again once the scope ends. The rule behind them is that lost bytes are never committed,
 * whichever store asks, and that an older blob stays readable until a commit succeeds.
 */
#include "failing_disk.h"
#include "files_fixture.h"
#include "services/files/write_behind.h"

#include <QDataStream>

#include <sys/file.h>

#include <functional>
#include <future>

namespace {

// Reads the index file directly, without the service, so that a test can tell what is stored from
// what the service reports.
QStringList indexOf(const QString& folder)
{
    QDataStream stream(readFile(folder + "/Tarnix-Backup.repo"));
    QStringList ids;
    stream >> ids;
    return ids;
}

// Entry 3 of the reply is the new repository's id.
QString createRepo(const LentFolders& host)
{
    return host.backups.call(backup::Create).value()[3].toString();
}

QStringList listRepos(const LentFolders& host)
{
    return textsOf(host.backups.call(backup::List).value(), 3);
}

using BackupRepos = FilesTest;

// Works on a repository simply named "repo", which is opened without having been created.
class Blobs : public FilesTest {
protected:
    // True means that the piece was accepted; the blob changes only at the commit.
    bool put(const QString& name, qint64 offset, const QByteArray& data) const
    {
        return store.call(blob::Put, name, offset, data).ok();
    }
    bool commit(const QString& name) const { return store.call(blob::Commit, name).ok(); }
    QByteArray read(const QString& name) const
    {
        // INT_MAX asks for the whole blob in one answer.
        return store.call(blob::GetData, name, qint64{0}, INT_MAX).value().toByteArray();
    }

    QStringList list(const QString& prefix) const
    {
        const StickBinder listing = store.open(blob::Iterate, prefix);
        QStringList names;
        // An empty batch marks the end of the listing.
        for (QStringList batch; !(batch = textsOf(listing.call(iterator::NextBatch).value(), 1)).isEmpty();)
            names += batch;
        // Sorted so that the tests do not depend on the order in which shards are visited.
        names.sort();
        return names;
    }

    // Stays open for the whole test. The base class has made host by the time this runs.
    const StickBinder store = host.backups.open(backup::Open, "repo");
};

} // namespace

TEST_F(BackupRepos, ANewRepositoryIsOnDiskBeforeTheStickHearsOfIt)
{
    const QCborMap repo = host.backups.call(backup::Create).value().toMap();
    const QString id = repo[3].toString();

    // The folder as a kill at this moment would leave it: the provider has had no chance to tidy up.
    const QString survivor = base + "/after-kill";
    ASSERT_TRUE(run("cp", {"-r", root, survivor}).succeeded());
    EXPECT_EQ(listRepos(LentFolders(survivor)), QStringList{id});

    EXPECT_EQ(repo.keys(), (QList<QCborValue>{2, 3, 4}));
    // The index is a QDataStream list: 4 bytes of count, then for the one id 4 bytes of length and
    // 36 characters of 2 bytes, so 4 + 4 + 72 = 80.
    EXPECT_EQ(readFile(root + "/Tarnix-Backup.repo").size(), 80);
}

TEST_F(BackupRepos, WhatAKilledWriterLeftGoesAtTheNextStartButNotWhatALivingOneWrites)
{
    const QString id = createRepo(host);
    const QString killed = root + "/.tarnix-part-0123456789abcdef";
    const QString living = root + "/.tarnix-part-fedcba9876543210";
    writeFile(killed, "half an index");
    writeFile(living, "being written");
    QFile held(living);
    // The lock tells a living writer's file from an abandoned one. It belongs to this open file,
    // so held must stay open while the second host starts.
    ASSERT_TRUE(held.open(QIODevice::ReadOnly) && ::flock(held.handle(), LOCK_EX) == 0);

    // Starting another host on the same folder is what triggers the tidying.
    const LentFolders next(root);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_EQ(readFile(living), "being written");
    EXPECT_EQ(listRepos(next), QStringList{id});
}

TEST_F(BackupRepos, TwoSticksInOneFolderKeepEachOthersRepositories)
{
    constexpr int kEach = 15;
    QStringList created;
    {
        const LentFolders other(root);
        const auto createMany = [](const LentFolders* stick) {
            QStringList ids;
            for (int count = 0; count < kEach; ++count) {
                const QJsonObject reply = stick->session.stick.control(
                    "binder-call", {{"object", "backupService"}, {"function", backup::Create}});
                // In the JSON reply the map's numeric keys are texts, hence "3".
                ids.append(reply["result"]["3"].toString());
            }
            return ids;
        };
        auto first = std::async(std::launch::async, createMany, &host);
        created = createMany(&other);
        created += first.get();
        // Made while other is still alive but idle, so other's ending must merge with the index on
        // disk and not write back its own older list.
        created.append(createRepo(host)); // which the other has never seen when it saves for the last time
    }

    QStringList stored = indexOf(root);
    // Compared before the sort: the service must list in the order of the index.
    EXPECT_EQ(listRepos(host), stored);
    stored.sort();
    created.sort();
    // Both sides are sorted because the two threads interleave as they like. There are 15 + 15 + 1
    // = 31 ids.
    EXPECT_EQ(stored, created);
}

TEST_F(BackupRepos, ADeletedRepositoryLeavesTheListAndTheRestKeepTheirOrder)
{
    const QStringList ids{createRepo(host), createRepo(host), createRepo(host), createRepo(host)};
    // rmdir removes only empty folders, which a new repository is.
    QDir(root).rmdir(ids[1]);
    QDir(root).rmdir(ids[2]);

    EXPECT_EQ(listRepos(host), (QStringList{ids[0], ids[3]}));
    // Listing does more than hide the missing folders: the index on disk has lost them as well.
    EXPECT_EQ(indexOf(root), (QStringList{ids[0], ids[3]}));
}

TEST_F(BackupRepos, ADamagedIndexIsSetAside)
{
    // In turn: an empty file; a count of ffffffff with nothing after it; a count of 2147483647
    // followed by a single empty text; one text said to take 72 bytes, of which 2 are there; and
    // one text of 1 byte, which is half a UTF-16 character.
    for (const char* hex :
         {"", "ffffffff", "7fffffff00000000", "00000001000000480061", "000000010000000161"}) {
        const QString folder = makeTempFolder();
        writeFile(folder + "/Tarnix-Backup.repo", QByteArray::fromHex(hex));
        host.config.setBackupPath(folder);

        EXPECT_EQ(listRepos(host), QStringList());
        const QStringList aside = QDir(folder).entryList({"*.damaged-*"});
        ASSERT_EQ(aside.size(), 1) << hex;
        // The damaged bytes are kept as they were, under the new name.
        EXPECT_EQ(readFile(folder + '/' + aside[0]).toHex(), hex);
        // Four zero bytes are a valid index with a count of 0.
        EXPECT_EQ(readFile(folder + "/Tarnix-Backup.repo"), QByteArray(4, 0));
    }
}

TEST_F(BackupRepos, AFullDiskFailsTheCreationAndKeepsTheIndex)
{
    const QString id = createRepo(host);
    // Two ids would need 4 + 2 × 76 = 156 bytes, more than the 100 given here, so the new index
    // cannot be written whole.
    const FullDisk full(100);

    EXPECT_FALSE(host.backups.call(backup::Create).ok());
    EXPECT_EQ(indexOf(root), QStringList{id});
    EXPECT_EQ(listRepos(host), QStringList{id});
}

TEST_F(BackupRepos, AMissingBackupFolderIsMadeOnTheDiskBeforeAnythingIsStoredInIt)
{
    host.config.setBackupPath(base + "/new/backups");
    const std::pair<const char*, std::function<bool()>> makers[] = {
        {"a repository", [&] { return host.backups.call(backup::Create).ok(); }},
        {"a blob",
         [&] {
             const StickBinder store = host.backups.open(backup::Open, "repo");
             return store.call(blob::Put, "ab", qint64{0}, QByteArray("x")).ok();
         }},
    };
    for (const auto& [name, make] : makers) {
        // A new folder's name is on disk only once its parent is synced: base holds the name
        // "new", and base/new holds "backups". A failure at either level must fail the whole call.
        for (const QString& folder : {base, base + "/new"}) {
            // Each try must start without the folder, or there would be nothing to make and to
            // sync.
            QDir(base + "/new").removeRecursively();
            const FailingDisk disk(FailingDisk::Call::Sync, folder);
            EXPECT_FALSE(make()) << name << qPrintable(folder);
        }
        QDir(base + "/new").removeRecursively();
        EXPECT_TRUE(make()) << name;
    }
}

// The name of a folder whose sync failed may never reach the disk: a retry that took the folder as
// there would commit into it all the same.
TEST_F(BackupRepos, AFolderWhoseNameMissedTheDiskIsMadeAgainByTheNextTry)
{
    struct Maker {
        const char* name;
        QString folder; ///< whose sync fails
        std::function<bool()> make;
    };
    // The order matters: the second maker relies on the backup path that the first has set and on
    // the folder that it has made.
    const Maker makers[] = {
        {"the backup folder", base + "/new",
         [&] {
             host.config.setBackupPath(base + "/new/backups");
             return host.backups.call(backup::Create).ok();
         }},
        {"a blob's shard", base + "/new/backups/repo",
         [&] {
             const StickBinder store = host.backups.open(backup::Open, "repo");
             return store.call(blob::Put, "ab", qint64{0}, QByteArray("x")).ok();
         }},
    };
    for (const auto& [name, folder, make] : makers) {
        {
            const FailingDisk disk(FailingDisk::Call::Sync, folder);
            EXPECT_FALSE(make()) << name;
            // The second try fails only if the first did not leave the folder counted as made.
            EXPECT_FALSE(make()) << name;
        }
        EXPECT_TRUE(make()) << name;
    }
}

TEST_F(BackupRepos, FollowsTheFolderSettingWhileOpenStoresStay)
{
    const QString oldId = createRepo(host);
    const StickBinder oldStore = host.backups.open(backup::Open, oldId);
    const QString other = base + "/not/yet";
    host.config.setBackupPath(other);

    EXPECT_EQ(listRepos(host), QStringList());
    // The path is reported as empty until the folder exists, though the space that it would have
    // is already known.
    EXPECT_EQ(host.backups.call(backup::FolderPath).value(), "");
    EXPECT_GT(host.backups.call(backup::AvailableSpace).value().toInteger(), 0);
    const QString newId = createRepo(host);
    EXPECT_EQ(host.backups.call(backup::FolderPath).value(), other);
    EXPECT_EQ(indexOf(other), QStringList{newId});
    EXPECT_EQ(indexOf(root), QStringList{oldId});

    // The store was opened before the setting changed and must go on writing in the old folder.
    oldStore.call(blob::Put, "ab", qint64{0}, QByteArray("x"));
    EXPECT_EQ(readFile(root + '/' + oldId + "/ab/.ab"), "x");
}

TEST_F(Blobs, ABlobAppearsAtItsCommitAndReplacesAnOlderOne)
{
    // The pieces come in reverse order, so the draft has a gap until the second one fills it.
    EXPECT_TRUE(put("abcdef", 3, "def") && put("abcdef", 0, "abc"));
    EXPECT_FALSE(store.call(blob::GetMetadata, "abcdef").ok());
    EXPECT_TRUE(store.call(blob::Sync).ok());
    // Entry 2 of the reply is the size: two pieces of 3 bytes.
    EXPECT_EQ(store.call(blob::Commit, "abcdef").value()[2], 6);
    EXPECT_EQ(treeOf(root + "/repo"), (Tree{{"/ab", "<folder>"}, {"/ab/abcdef", "abcdef"}}));
    // The first commit used up the draft, so there is nothing left to commit.
    EXPECT_FALSE(commit("abcdef"));

    EXPECT_TRUE(put("abcdef", 0, "new"));
    // Until the commit, readers still get the older blob.
    EXPECT_EQ(read("abcdef"), "abcdef");
    EXPECT_TRUE(commit("abcdef"));
    EXPECT_EQ(read("abcdef"), "new");

    EXPECT_TRUE(store.call(blob::Delete, "abcdef").ok());
    // Deleting a blob that is already gone succeeds, so a repeated request does no harm.
    EXPECT_TRUE(store.call(blob::Delete, "abcdef").ok());
    EXPECT_FALSE(store.call(blob::GetData, "abcdef", qint64{0}, 1).ok());
    // A folder in the place of the blob "about" cannot be deleted as a file, which makes a real
    // failure.
    QDir().mkpath(root + "/repo/ab/about");
    EXPECT_FALSE(store.call(blob::Delete, "about").ok());
}

TEST_F(Blobs, AnEarlierAttemptLeavesNoTailButCanBeContinued)
{
    writeFile(root + "/repo/st/.stale", "from an earlier session");
    writeFile(root + "/repo/re/.resumed", "first half");

    // A piece at offset 0 of a draft from an earlier session starts afresh; otherwise "short"
    // would keep the old text's tail.
    EXPECT_TRUE(put("stale", 0, "short") && commit("stale"));
    // The old draft holds 10 bytes, so a piece at offset 10 continues it without a gap.
    EXPECT_TRUE(put("resumed", 10, ", second") && commit("resumed"));

    EXPECT_EQ(read("stale"), "short");
    EXPECT_EQ(read("resumed"), "first half, second");
}

TEST_F(Blobs, APieceAtTheStartKeepsThePiecesAfterIt)
{
    // A first piece sent again, a header written last, and a shorter second attempt.
    EXPECT_TRUE(put("resent", 0, "abc") && put("resent", 3, "def") && put("resent", 0, "abc"));
    EXPECT_TRUE(put("header", 0, "----") && put("header", 4, "body") && put("header", 0, "HEAD"));
    EXPECT_TRUE(put("again", 0, "a longer attempt") && put("again", 0, "short"));
    for (const char* name : {"resent", "header", "again"})
        EXPECT_TRUE(commit(name)) << name;

    EXPECT_EQ(read("resent"), "abcdef");
    EXPECT_EQ(read("header"), "HEADbody");
    // The second piece replaces the first 5 of 16 bytes, "a lon", and "ger attempt" stays. Unlike
    // a draft of an earlier session, one written by this store is not cut at offset 0.
    EXPECT_EQ(read("again"), "shortger attempt");
}

TEST_F(Blobs, ACommitFailsWhileABytePastTheDraftWasNeverWritten)
{
    writeFile(root + "/repo/re/.resumed", "first half");
    // The draft ends at 10 and the piece starts at 12, so bytes 10 and 11 are missing; "later"
    // lacks bytes 0 to 2.
    EXPECT_TRUE(put("resumed", 12, "!!") && put("later", 3, "def"));
    EXPECT_FALSE(commit("resumed"));
    EXPECT_FALSE(commit("later"));
    EXPECT_FALSE(store.call(blob::GetMetadata, "later").ok());

    // The refused commit has kept the draft: the 2 missing bytes are enough to finish it.
    EXPECT_TRUE(put("resumed", 10, ", ") && commit("resumed"));
    EXPECT_TRUE(put("later", 0, "abc") && commit("later"));
    EXPECT_EQ(read("resumed"), "first half, !!");
    EXPECT_EQ(read("later"), "abcdef");
}

TEST_F(Blobs, PiecesLostWithTheirDraftAreNeverCommittedAsZeros)
{
    ASSERT_TRUE(put("blob", 0, "old") && commit("blob"));
    EXPECT_TRUE(put("blob", 0, "abc"));
    {
        const FullDisk full(1000);
        // The piece would have covered bytes 3 to 2002; the disk fills up on the way.
        EXPECT_FALSE(put("blob", 3, noise(2000)));
    }

    // Another store, as after a reconnect, knows nothing of the lost pieces, and the stick goes on.
    const StickBinder other = host.backups.open(backup::Open, "repo");
    // Starts right after the lost piece. If the loss were forgotten, the file would have a hole
    // there that reads as zeros.
    EXPECT_TRUE(other.call(blob::Put, "blob", qint64{2003}, QByteArray("end")).ok());
    EXPECT_FALSE(other.call(blob::Commit, "blob").ok());
    // Released so that the commit below comes from a store that has seen neither piece.
    other.release();
    EXPECT_FALSE(host.backups.open(backup::Open, "repo").call(blob::Commit, "blob").ok());
    EXPECT_EQ(read("blob"), "old");
}

TEST_F(Blobs, ADraftThatLosesItsNameWhileItIsWrittenFailsItsCommit)
{
    const QString draft = root + "/repo/bl/.blob";
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"removed", [&] { QFile::remove(draft); }},
        {"replaced",
         [&] {
             QFile::remove(draft);
             writeFile(draft, "another file");
         }},
    };
    for (const auto& [loss, lose] : losses) {
        ASSERT_TRUE(put("blob", 0, "old") && commit("blob"));
        ASSERT_TRUE(put("blob", 0, "abc"));
        lose();
        // The open descriptor still leads to the nameless file, where a write would succeed and be
        // lost, so the store must notice that the name is gone or belongs to another file.
        EXPECT_FALSE(put("blob", 3, "def")) << loss;
        EXPECT_FALSE(commit("blob")) << loss;
        EXPECT_EQ(read("blob"), "old") << loss;

        EXPECT_TRUE(put("blob", 0, "new") && commit("blob")) << loss;
        // Only the bytes written here are compared, which leaves open what follows them where
        // another file had taken the name.
        EXPECT_EQ(read("blob").left(3), "new") << loss;
    }
}

TEST_F(Blobs, ManyBlobsWrittenAtOnceHoldFewFilesOpenAndEachIsCommittedWhole)
{
    // The descriptor used for the listing itself is in both counts and cancels out in the
    // difference.
    const auto descriptors
        = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    const qsizetype before = descriptors();
    constexpr int kBlobs = 40;
    const auto nameOf = [](int number) { return QStringLiteral("blob%1").arg(number); };
    for (int number = 0; number < kBlobs; ++number)
        ASSERT_TRUE(put(nameOf(number), 0, "first "));
    // Forty drafts are begun but at most 8 more descriptors may be open, so drafts must be closed
    // and opened again later.
    EXPECT_LE(descriptors() - before, 8);

    for (int number = 0; number < kBlobs; ++number) {
        // Offset 6 is the length of "first ". By now the earlier drafts may have been closed, and
        // the piece must continue them on reopening.
        ASSERT_TRUE(put(nameOf(number), 6, nameOf(number).toUtf8()) && commit(nameOf(number)));
        EXPECT_EQ(read(nameOf(number)), "first " + nameOf(number));
    }
    EXPECT_LE(descriptors() - before, 0);
}

TEST_F(Blobs, BlobsThatTheStickLeavesUncommittedHoldNoDescriptorOnceTheirSyncsHaveEnded)
{
    // A piece that reaches a step of the write behind starts a sync along the way, which nobody waits for
    // until a commit.
    const auto descriptors
        = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
    const qsizetype before = descriptors();
    // One byte at kStepBytes - 1 ends exactly on a step, which starts a sync without writing much
    // data.
    for (int number = 0; number < 20; ++number)
        ASSERT_TRUE(put(QStringLiteral("left%1").arg(number), WriteBehind::kStepBytes - 1, "x"));
    // The syncs end in their own time, so the count is polled.
    EXPECT_TRUE(waitUntil([&] { return descriptors() - before <= 8; })) << descriptors() - before;
}

TEST_F(Blobs, TheSyncsOnTheWayOfManyBlobsHoldFewThreadsOnADiskThatHasStopped)
{
    const auto threads
        = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    ASSERT_TRUE(put("warm", 0, "x")); // the store's threads are there from now on
    const qsizetype before = threads();
    {
        // While this lives the syncs do not finish, so the threads that run them add up if nothing
        // limits them.
        const StalledDisk stalled(root + "/repo");
        for (int number = 0; number < 20; ++number)
            ASSERT_TRUE(put(QStringLiteral("slow%1").arg(number), WriteBehind::kStepBytes - 1, "x"));
        // Twenty blobs each want a sync; the limit on syncs in the background must hold, with 2
        // threads of leeway.
        EXPECT_LE(threads() - before, platform::RegularFile::kMostSyncsInBackground + 2);
    }
}

TEST_F(Blobs, AFailedPieceFailsTheCommitAndKeepsTheOlderBlob)
{
    ASSERT_TRUE(put("blob", 0, "old") && commit("blob"));

    EXPECT_TRUE(put("blob", 0, "abc"));
    // A negative offset is refused and spoils the upload under way.
    EXPECT_FALSE(put("blob", -3, "def"));
    // The pieces after the failure are refused as well, though this one would be valid by itself.
    EXPECT_FALSE(put("blob", 6, "ghi"));
    EXPECT_FALSE(commit("blob"));
    {
        const FullDisk full(1000);
        EXPECT_FALSE(put("blob", 0, noise(2000)));
    }
    // A store that has not seen the failure must refuse the draft too.
    EXPECT_FALSE(host.backups.open(backup::Open, "repo").call(blob::Commit, "blob").ok());
    EXPECT_EQ(read("blob"), "old");

    // Starting again from offset 0 clears the failure.
    EXPECT_TRUE(put("blob", 0, "new") && commit("blob"));
}

TEST_F(Blobs, ALossThatTheDiskReportsWhileTheBlobIsWrittenFailsItsCommit)
{
    // The error is heard once only, so the sync at the commit would find nothing wrong.
    const QByteArray content = noise(9 << 20);
    for (const FailingDisk::Call call : {FailingDisk::Call::WriteBack, FailingDisk::Call::DataSync}) {
        // Until the commit, as a sync along the way may still be running: the commit's own sync succeeds.
        const FailingDisk disk(call, root + "/repo/bi/.big");
        // The results are ignored: the loss may show at one of these pieces or not before the
        // commit, and only the commit's answer counts.
        for (qsizetype offset = 0; offset < content.size(); offset += 1 << 20)
            put("big", offset, content.sliced(offset, 1 << 20));
        EXPECT_FALSE(commit("big")) << int(call);
        EXPECT_FALSE(QFile::exists(root + "/repo/bi/big")) << int(call);
    }
}

// The kernel tells of a lost write to one sync only, so whatever the stick does next, the draft must not
// become the blob until the stick has written it again from the start.
TEST_F(Blobs, ADraftThatLostAWriteIsNeverCommittedUntilItIsWrittenAgainFromTheStart)
{
    const QByteArray content = noise(9 << 20);
    const QString draft = root + "/repo/bi/.big";
    const auto putAll = [&](const StickBinder& store) {
        for (qsizetype offset = 0; offset < content.size(); offset += 1 << 20)
            store.call(blob::Put, "big", offset, content.sliced(offset, 1 << 20));
    };
    const auto commitIn = [](const StickBinder& store) { return store.call(blob::Commit, "big").ok(); };
    const auto openStore = [&] { return host.backups.open(backup::Open, "repo"); };

    // Three moments at which a write can be lost. Each entry leaves a draft on disk that looks
    // complete but must not be trusted.
    const std::pair<const char*, std::function<void(const StickBinder&)>> losses[] = {
        {"a sync on the way",
         [&](const StickBinder& store) {
             const FailingDisk disk(FailingDisk::Call::DataSync, draft);
             putAll(store);
             // Waits for the mark on disk while the disk still fails; otherwise the scope could
             // end before the background sync has run.
             EXPECT_TRUE(waitUntil([&] { return QFile::exists(root + "/repo/.tarnix-losses/big"); }));
         }},
        {"the close of a draft that others pushed out",
         [&](const StickBinder& store) {
             putAll(store);
             // Made after the pieces are written, so that only the close fails. Starting four
             // other blobs forces the store to close this draft.
             const FailingDisk disk(FailingDisk::Call::Close, draft);
             for (const char* other : {"o1", "o2", "o3", "o4"})
                 ASSERT_TRUE(store.call(blob::Put, other, qint64{0}, QByteArray("x")).ok());
         }},
        {"the commit's sync, where the draft cannot be removed",
         [&](const StickBinder& store) {
             putAll(store);
             const FailingDisk disk(FailingDisk::Call::Sync, draft);
             // With the draft impossible to remove, it stays under its name, where the next commit
             // would find it.
             const FailingDisk undeletable(FailingDisk::Call::Remove, draft);
             EXPECT_FALSE(commitIn(store));
         }},
    };
    // Each of these tries to commit the spoilt draft from a state that knows less: the same store,
    // a new store, and a new store after the process's memory of losses is gone.
    const std::pair<const char*, std::function<bool(const StickBinder&)>> nexts[] = {
        {"a retry", commitIn},
        {"a second store", [&](const StickBinder&) { return commitIn(openStore()); }},
        {"a restart",
         [&](const StickBinder&) {
             // Clears what this process remembers, so that only the mark in .tarnix-losses can
             // tell of the loss.
             platform::losses::forgetAll();
             return commitIn(openStore());
         }},
    };
    // Each loss is followed by each next step, 3 × 3 = 9 rounds, and every round commits "old"
    // first so that a wrong commit shows.
    for (const auto& [loss, lose] : losses) {
        for (const auto& [next, commitsAfterwards] : nexts) {
            const StickBinder store = openStore();
            ASSERT_TRUE(put("big", 0, "old") && commit("big"));
            lose(store);
            EXPECT_FALSE(commitsAfterwards(store)) << loss << ", then " << next;
            EXPECT_EQ(read("big"), "old") << loss << ", then " << next;

            // Told of it, the stick writes the blob again from the start, and then it is whole.
            const StickBinder again = openStore();
            putAll(again);
            EXPECT_TRUE(commitIn(again)) << loss << ", then " << next;
            EXPECT_EQ(read("big"), content) << loss << ", then " << next;
            EXPECT_FALSE(QFile::exists(draft)) << loss << ", then " << next;
            // The mark must go with the successful commit, or it would condemn the next upload of
            // this name.
            EXPECT_FALSE(QFile::exists(root + "/repo/.tarnix-losses/big")) << loss << ", then " << next;
        }
    }
}

TEST_F(Blobs, AShardWhoseSyncFailedFailsEverySyncUntilItReachesTheDisk)
{
    const QString shard = root + "/repo/ab";
    struct Change {
        const char* name;
        std::function<void()> before;
        std::function<void()> change; ///< while the shard's sync fails
    };
    // Three changes to the names in a shard: a new draft, a deletion, and a commit that renames a
    // draft left by an earlier session. Each needs the shard folder itself to be synced.
    const Change changes[] = {
        {"a piece", [] {}, [&] { put("abc", 0, "x"); }},
        {"a deletion", [&] { ASSERT_TRUE(put("abd", 0, "x") && commit("abd")); },
         [&] { store.call(blob::Delete, "abd"); }},
        {"a commit", [&] { writeFile(shard + "/.abe", "from an earlier session"); }, [&] { commit("abe"); }},
    };
    for (const auto& [name, before, change] : changes) {
        before();
        {
            const FailingDisk disk(FailingDisk::Call::Sync, shard);
            change();
            EXPECT_FALSE(store.call(blob::Sync).ok()) << name;
            // Asked twice, because reporting the failure once must not count as having dealt with
            // it.
            EXPECT_FALSE(store.call(blob::Sync).ok()) << name;
        }
        EXPECT_TRUE(store.call(blob::Sync).ok()) << name;
        const FailingDisk disk(FailingDisk::Call::Sync, shard);
        // The sync before has put the shard on disk, so there is nothing left to sync and the
        // failing disk is not noticed.
        EXPECT_TRUE(store.call(blob::Sync).ok()) << name;
    }

    // The commit's own store may go before anybody syncs; the next one vouches for its shard all the same.
    writeFile(shard + "/.abf", "from an earlier session");
    {
        const FailingDisk disk(FailingDisk::Call::Sync, shard);
        const StickBinder first = host.backups.open(backup::Open, "repo");
        EXPECT_FALSE(first.call(blob::Commit, "abf").ok());
        first.release();
        const StickBinder second = host.backups.open(backup::Open, "repo");
        // Neither this store nor the fixture's made the change, yet both must fail: the unsynced
        // shard is remembered beyond the store that caused it.
        EXPECT_FALSE(second.call(blob::Sync).ok());
        EXPECT_FALSE(store.call(blob::Sync).ok());
    }
    EXPECT_TRUE(host.backups.open(backup::Open, "repo").call(blob::Sync).ok());
    const FailingDisk disk(FailingDisk::Call::Sync, shard);
    // A successful sync by one store settles the shard for the others too.
    EXPECT_TRUE(store.call(blob::Sync).ok());
}

TEST_F(Blobs, AFailedUploadRemovesItsOwnDraftButNotAnotherThatHasTakenItsName)
{
    const QString draft = root + "/repo/bl/.blob";
    const auto replace = [&] {
        QFile::remove(draft);
        writeFile(draft, "another store's");
    };
    // The ways in which an upload can end badly. Linux shows an open file that has lost its name
    // with " (deleted)" after its path, which is how the first entry singles out the store's own
    // draft.
    const std::pair<const char*, std::function<void(const StickBinder&)>> failures[] = {
        {"a sync",
         [&](const StickBinder& first) {
             // The first store's draft has lost its name, and the disk fails its sync.
             const FailingDisk disk(FailingDisk::Call::Sync, draft + " (deleted)");
             EXPECT_FALSE(first.call(blob::Sync).ok());
         }},
        {"an unfinished end", [](const StickBinder&) {}},
    };
    for (const auto& [name, fail] : failures) {
        QFile::remove(draft);
        const StickBinder first = host.backups.open(backup::Open, "repo");
        // A piece at offset 3 alone leaves bytes 0 to 2 missing, so this upload can never be
        // committed as it stands.
        ASSERT_TRUE(first.call(blob::Put, "blob", qint64{3}, QByteArray("def")).ok()) << name;
        replace();
        // Counted before the release, as the provider ends some time after it and the log line
        // shows when its tidying is over.
        const qsizetype releases = log.count("Blob provider release");
        fail(first);
        first.release();
        EXPECT_TRUE(waitUntil([&] { return log.count("Blob provider release") > releases; })) << name;
        // Removing the draft by name alone would delete the other store's file here.
        EXPECT_EQ(readFile(draft), "another store's") << name;
    }

    // Its own draft goes.
    QFile::remove(draft);
    const StickBinder first = host.backups.open(backup::Open, "repo");
    ASSERT_TRUE(first.call(blob::Put, "blob", qint64{3}, QByteArray("def")).ok());
    first.release();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(draft); }));
}

TEST_F(Blobs, ADraftThatAFailedUploadCouldNotRemoveIsNotTakenOverByTheNext)
{
    const QString draft = root + "/repo/ab/.abc";
    ASSERT_TRUE(put("abc", 0, "abc"));
    // An optional, so that the fault can be lifted in the middle of the test by reset.
    std::optional<FailingDisk> undeletable(std::in_place, FailingDisk::Call::Remove, draft);
    {
        const FullDisk full(1000);
        ASSERT_FALSE(put("abc", 3, noise(2000)));
    }
    // Makes sure that part of the failed piece is in the file; without it the checks below would
    // have nothing to find.
    ASSERT_GT(QFileInfo(draft).size(), 3);

    // Even a fresh start is refused while the spoilt draft cannot be removed, since writing into
    // it would keep its tail.
    EXPECT_FALSE(put("abc", 0, "abc"));
    EXPECT_FALSE(commit("abc"));
    undeletable.reset();
    ASSERT_TRUE(put("abc", 0, "abc"));
    EXPECT_EQ(readFile(draft), "abc"); // a new draft, without what the failed piece left
    ASSERT_TRUE(put("abc", 3, "def") && commit("abc"));
    EXPECT_EQ(read("abc"), "abcdef");

    // Nor by another store, once the store that failed has ended.
    const StickBinder failed = host.backups.open(backup::Open, "repo");
    ASSERT_TRUE(failed.call(blob::Put, "abd", qint64{0}, QByteArray("abc")).ok());
    {
        const FailingDisk undeletable(FailingDisk::Call::Remove, root + "/repo/ab/.abd");
        const FullDisk full(1000);
        ASSERT_FALSE(failed.call(blob::Put, "abd", qint64{3}, noise(2000)).ok());
    }
    const qsizetype releases = log.count("Blob provider release");
    failed.release();
    // The failed store must be quite gone, so that the fixture's store has only what is on disk or
    // shared to go by.
    ASSERT_TRUE(waitUntil([&] { return log.count("Blob provider release") > releases; }));
    EXPECT_FALSE(commit("abd"));
    EXPECT_TRUE(put("abd", 0, "new") && commit("abd"));
    EXPECT_EQ(read("abd"), "new");
}

TEST_F(Blobs, TheStickWritesALargeBlobWithoutWaitingForEachPiece)
{
    // An odd size, so that the blob does not divide into pieces of an even length and the last one
    // is short.
    const QByteArray content = noise(3'000'001);
    writeFile(base + "/source", content);
    EXPECT_EQ(
        host.run("backup-write", {{"repo", "repo"}, {"name", "large"}, {"from", base + "/source"}})["size"],
        content.size());
    EXPECT_EQ(readFile(root + "/repo/la/large"), content);
}

TEST_F(Blobs, AListingFindsEveryMatchPastEmptyShards)
{
    for (const char* name : {"abc", "abd", "Ax", "ad", "z", ".dot"})
        ASSERT_TRUE(put(name, 0, "x") && commit(name));
    // An empty shard between "ab" and "ad" must not be taken for the end of the listing.
    QDir().mkpath(root + "/repo/ac");
    put("zz", 0, "draft");
    // The host's own files are nobody's blobs.
    writeFile(root + "/repo/ab/.tarnix-part-0123456789abcdef", "unfinished");
    writeFile(root + "/repo/.tarnix-losses/abq", "a mark");

    // The draft of "zz" is listed under its file name, ".zz", for the empty prefix. The prefix "."
    // finds only ".dot", as the draft lies in the shard "zz".
    const std::pair<QString, QStringList> cases[] = {
        {"", {".dot", ".zz", "Ax", "abc", "abd", "ad", "z"}},
        {"a", {"abc", "abd", "ad"}},
        {"abc", {"abc"}},
        {".", {".dot"}},
        {"qq", {}},
    };
    for (const auto& [prefix, names] : cases)
        EXPECT_EQ(list(prefix), names) << qPrintable(prefix);
}

TEST_F(Blobs, AListingComesInBatchesAndEndsWithItsStore)
{
    for (int number = 0; number < 300; ++number)
        writeFile(root + "/repo/ab/ab" + QString::number(number), {});
    const StickBinder listing = store.open(blob::Iterate, "");
    // 300 names in batches of at most 128: 128 + 128 + 44.
    EXPECT_EQ(batchSizes(listing), (QList<qsizetype>{128, 128, 44}));

    writeFile(root + "/repo/cd/cd", {});
    listing.call(iterator::Rewind);
    // After the rewind the new shard is found, and its single name comes in a batch of its own
    // instead of filling up the one of 44.
    EXPECT_EQ(batchSizes(listing), (QList<qsizetype>{128, 128, 44, 1}));

    store.open(blob::Iterate, "").release();
    EXPECT_EQ(log.count("delete blob iterator"), 1);
    store.release();
    // Releasing the store also ends the listing that is still open, the second one to be deleted.
    EXPECT_EQ(log.count("delete blob iterator"), 2);
}
