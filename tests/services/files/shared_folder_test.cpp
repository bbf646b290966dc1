/*
 * Calls the shared folder's interface as the stick does and compares the replies with what is on
 * the disk. Calls with a folder:: index go to host.shared; opening a file or a listing gives a
 * further binder, which takes the file:: or iterator:: calls. FailingDisk and FullDisk make system
 * calls fail for as long as they live, so in many tests the scope of such an object decides which
 * calls it hits. Much of the code concerns syncs: a success may be reported only when both the
 * data and the names leading to it are on the disk.
 */
#include "failing_disk.h"
#include "files_fixture.h"
#include "platform/durable_file.h"

#include <unistd.h>

namespace {

using SharedFolder = FilesTest;

constexpr auto kFolderType = "vnd.android.document/directory";

// Counts this process's descriptors, and so the host's, that refer to the path. It is compared
// with the link targets in /proc/self/fd, so it has to be absolute.
qsizetype descriptorsOf(const QString& path)
{
    return std::ranges::count(QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System), path,
                              &QFileInfo::symLinkTarget);
}

} // namespace

TEST_F(SharedFolder, DescribesAndListsDocuments)
{
    for (const char* path : {"/b/résumé.pdf", "/B", "/a\\z", "/.hidden"})
        writeFile(root + path, "12345");
    ASSERT_EQ(symlink("b", QFile::encodeName(root + "/shortcut")), 0);
    const qint64 modified = QFileInfo(root + "/b/résumé.pdf").lastModified().toMSecsSinceEpoch();

    const QCborMap expected{
        {1, "application/octet-stream"}, {2, "résumé.pdf"}, {3, modified}, {4, 2}, {5, 5}, {6, "résumé.pdf"}};
    // The leading slash may be missing and the path may run through a link inside the folder: the
    // document described is the same.
    for (const char* id : {"/b/résumé.pdf", "b/résumé.pdf", "/shortcut/résumé.pdf"})
        EXPECT_EQ(host.shared.call(folder::Query, id).value(), expected) << id;

    const QCborValue top = host.shared.call(folder::Query, "/").value();
    // The time, under key 3, is left out because the test cannot foretell it. The top folder goes
    // by its own name on the disk.
    EXPECT_EQ((QCborArray{top[1], top[2], top[4], top[5]}), (QCborArray{kFolderType, "lent", 8, 0}));
    // The names come in byte order, capitals first, and without the hidden file. A backslash is an
    // ordinary character in a name and does not separate folders.
    EXPECT_EQ(textsOf(host.shared.call(folder::QueryChildren, "/", "").value(), 2),
              (QStringList{"B", "a\\z", "b", "shortcut"}));
    EXPECT_GT(host.shared.call(folder::QueryRoot).value()[1].toInteger(), 0);

    EXPECT_EQ(host.shared.call(folder::Query, "/none").map.value(3),
              (QCborMap{{1, "java.lang.IllegalArgumentException"}, {2, ""}, {3, QCborArray()}}));
    EXPECT_FALSE(host.shared.call(folder::QueryChildren, "/B", "").ok());
}

TEST_F(SharedFolder, IteratesInBatches)
{
    for (int number = 0; number < 300; ++number)
        writeFile(root + "/many/" + QString::number(number), {});
    writeFile(root + "/many/.hidden", {});

    const StickBinder listing = host.shared.open(folder::Iterate, "/many", "");
    // The 300 visible files fill two batches of 128 and leave 44; the hidden one is not counted.
    EXPECT_EQ(batchSizes(listing), (QList<qsizetype>{128, 128, 44}));
    writeFile(root + "/many/late", {});
    // Rewinding reads the folder anew, so the file added since then makes the last batch 45.
    listing.call(iterator::Rewind);
    EXPECT_EQ(batchSizes(listing), (QList<qsizetype>{128, 128, 45}));
    // A listing of a folder that does not exist still opens, and is simply empty.
    EXPECT_TRUE(batchSizes(host.shared.open(folder::Iterate, "/none", "")).isEmpty());
}

TEST_F(SharedFolder, CreatesRenamesMovesAndDeletes)
{
    // An id may repeat the root's own path.
    QDir().mkpath(root + root);
    // The answer keeps the form of the id that was given: a parent named by its full path gives a
    // full path back, while "/" gives a short one.
    EXPECT_EQ(host.shared.call(folder::Create, root, "text/plain", "x").value(), root + "/x");
    EXPECT_EQ(host.shared.call(folder::Rename, root + "/x", "y").value(), root + "/y");
    EXPECT_EQ(host.shared.call(folder::Create, "/", kFolderType, "照片").value(), "/照片");
    // The source's parent, the second argument, has no influence on the move.
    EXPECT_EQ(host.shared.call(folder::Move, root + "/y", "ignored", "/照片").value(), "/照片/y");
    EXPECT_EQ(host.shared.call(folder::Copy, "/照片/y", "/").value(), "");
    EXPECT_EQ(treeOf(root + "/照片"), (Tree{{"/y", ""}}));

    EXPECT_TRUE(host.shared.call(folder::Delete, "/照片/y").ok());
    EXPECT_EQ(treeOf(root + "/照片"), Tree());
}

TEST_F(SharedFolder, AChangeThatCannotBeMadeFailsAndLosesNothing)
{
    // Each file contains its own path, so the comparison at the end would show one file replaced
    // by another even though the names were the same.
    for (const char* path : {"/a", "/b", "/dir/a"})
        writeFile(root + path, path);
    const Tree before = treeOf(root);

    EXPECT_FALSE(host.shared.call(folder::Create, "/", "text/plain", "a").ok());
    EXPECT_FALSE(host.shared.call(folder::Create, "/", kFolderType, "dir").ok());
    EXPECT_FALSE(host.shared.call(folder::Rename, "/a", "b").ok());
    // "/dir/a" already exists, and a move must not replace it.
    EXPECT_FALSE(host.shared.call(folder::Move, "/a", "/", "/dir").ok());
    EXPECT_FALSE(host.shared.call(folder::Move, "/none", "/", "/dir").ok());
    // The folder still holds a file, and a deletion does not take contents along.
    EXPECT_FALSE(host.shared.call(folder::Delete, "/dir").ok());
    EXPECT_FALSE(host.shared.call(folder::Delete, "/none").ok());
    EXPECT_FALSE(host.shared.call(folder::Open, "/none", "rw").ok());
    EXPECT_FALSE(host.shared.call(folder::Open, "/dir", "r").ok());
    // Opening for writing succeeds but must not empty the file, which the comparison below would
    // reveal.
    EXPECT_TRUE(host.shared.call(folder::Open, "/a", "w").ok());
    EXPECT_EQ(treeOf(root), before);
}

TEST_F(SharedFolder, AChangeIsAnsweredOnceTheFoldersThatHoldItsNamesHaveReachedTheDisk)
{
    struct Change {
        const char* name;
        const char* folder; ///< whose sync fails
        std::function<HostReply()> make;
    };
    // A move changes two folders, its source and its target, so it appears twice, with the sync of
    // one of them failing each time. An empty folder name stands for the root itself.
    const Change changes[] = {
        {"a file", "/dir", [&] { return host.shared.call(folder::Create, "/dir", "text/plain", "new"); }},
        {"a folder", "/dir", [&] { return host.shared.call(folder::Create, "/dir", kFolderType, "new"); }},
        {"a file at the top", "", [&] { return host.shared.call(folder::Create, "/", "text/plain", "new"); }},
        {"a rename", "/dir", [&] { return host.shared.call(folder::Rename, "/dir/a", "b"); }},
        {"a move's target", "/other",
         [&] { return host.shared.call(folder::Move, "/dir/a", "/dir", "/other"); }},
        {"a move's source", "/dir",
         [&] { return host.shared.call(folder::Move, "/dir/a", "/dir", "/other"); }},
        {"a deletion", "/dir", [&] { return host.shared.call(folder::Delete, "/dir/a"); }},
    };
    for (const auto& [name, folder, make] : changes) {
        // The second run, on a sound disk, proves that the failing sync and not the change itself
        // caused the refusal.
        for (const bool fails : {true, false}) {
            // The previous run may have carried out its change, so each one starts from a fresh
            // tree.
            QDir(root).removeRecursively();
            writeFile(root + "/dir/a", "a");
            QDir().mkpath(root + "/other");
            const std::optional<FailingDisk> disk
                = fails ? std::optional<FailingDisk>(std::in_place, FailingDisk::Call::Sync, root + folder)
                        : std::nullopt;
            EXPECT_EQ(make().ok(), !fails) << name;
        }
    }
}

// The device would find it there all the same, fill it and sync it, while its name may never reach the disk.
TEST_F(SharedFolder, WhatACreationThatFailedToReachTheDiskMadeIsGoneAndCanBeMadeAgain)
{
    for (const char* type : {"text/plain", kFolderType}) {
        QDir(root).removeRecursively();
        writeFile(root + "/dir/a", "a");
        const auto create = [&] { return host.shared.call(folder::Create, "/dir", type, "new").ok(); };
        {
            const FailingDisk disk(FailingDisk::Call::Sync, root + "/dir");
            EXPECT_FALSE(create()) << type;
            EXPECT_EQ(treeOf(root), (Tree{{"/dir", "<folder>"}, {"/dir/a", "a"}})) << type;
            // Fails for the sync again. Nothing may be left over from this second attempt either,
            // or the creation below would find its name taken.
            EXPECT_FALSE(create()) << type;
        }
        EXPECT_TRUE(create()) << type;
        EXPECT_TRUE(QFileInfo::exists(root + "/dir/new")) << type;
    }
}

TEST_F(SharedFolder, AnOpenFileAnswersFromTheFileItself)
{
    writeFile(root + "/f", "hello");
    const StickBinder open = host.shared.open(folder::Open, "/f", "rw");
    EXPECT_EQ(open.call(file::GetSize).value(), 5);
    // Six bytes written at offset 4 replace the "o" of "hello" and extend the file to the 10 bytes
    // "hell world".
    EXPECT_EQ(open.call(file::Write, qint64{4}, QByteArray(" world")).value(), 6);
    EXPECT_EQ(open.call(file::GetSize).value(), 10);
    // The length is only an upper bound: from offset 2 there are 8 bytes left, and those are the
    // answer. Beyond the end the answer is empty, not a failure.
    EXPECT_EQ(open.call(file::Read, qint64{2}, INT_MAX).value(), QByteArray("ll world"));
    EXPECT_EQ(open.call(file::Read, qint64{99}, 1).value(), QByteArray());
    EXPECT_EQ(open.call(file::Truncate, 2).value(), 2);
    EXPECT_TRUE(open.call(file::Fsync).ok());
    EXPECT_EQ(readFile(root + "/f"), "he");

    // 5 GiB does not fit in 32 bits, so an offset cut short on its way would put the byte
    // elsewhere. The gap before it is a hole that takes up hardly any disk space.
    constexpr qint64 kBeyond32Bits = qint64{5} << 30;
    EXPECT_EQ(open.call(file::Write, kBeyond32Bits, QByteArray("!")).value(), 1);
    EXPECT_EQ(open.call(file::Read, kBeyond32Bits, 9).value(), QByteArray("!"));
    // The same length was fine while the file was short. Now about 2 GiB could really be read, and
    // so large a reply is refused.
    EXPECT_FALSE(open.call(file::Read, qint64{0}, INT_MAX).ok());
}

TEST_F(SharedFolder, AnOpenFileRefusesWhatItsModeOrTheArgumentsForbid)
{
    writeFile(root + "/f", "hello");
    const StickBinder reading = host.shared.open(folder::Open, "/f", "r");
    const StickBinder writing = host.shared.open(folder::Open, "/f", "w");

    EXPECT_FALSE(reading.call(file::Write, qint64{0}, QByteArray("x")).ok());
    EXPECT_FALSE(reading.call(file::Truncate, 0).ok());
    EXPECT_FALSE(reading.call(file::Read, qint64{-1}, 1).ok());
    EXPECT_FALSE(reading.call(file::Read, qint64{0}, 0).ok());
    EXPECT_FALSE(writing.call(file::Read, qint64{0}, 1).ok());
    EXPECT_FALSE(writing.call(file::Write, qint64{-1}, QByteArray("x")).ok());
    EXPECT_FALSE(writing.call(file::Write, qint64{0}, QByteArray()).ok());
    EXPECT_FALSE(writing.call(file::Truncate, -1).ok());
    // Cut to 32 bits this length would be 0 and would empty the file, so it has to be refused and
    // not converted.
    EXPECT_FALSE(
        writing.call(file::Truncate, QCborValue(QCborArray{"java.lang.Integer", qint64{1} << 32})).ok());
    // Neither the refused calls nor the opening for writing may have altered the content.
    EXPECT_EQ(readFile(root + "/f"), "hello");
}

TEST_F(SharedFolder, AFullDiskFailsTheWriteAndTheSync)
{
    writeFile(root + "/f", {});
    const StickBinder open = host.shared.open(folder::Open, "/f", "w");
    const FullDisk full(1000);

    // Only the first 1000 of the 2000 bytes fit. A write that is cut short counts as failed, and
    // the sync after it must not report success.
    EXPECT_FALSE(open.call(file::Write, qint64{0}, noise(2000)).ok());
    EXPECT_FALSE(open.call(file::Fsync).ok());
}

// The kernel tells of a lost write once only: a later sync, through any opening, would find nothing wrong.
TEST_F(SharedFolder, AFileThatLostAWriteFailsItsSyncsUntilItIsWrittenAgainOrRemoved)
{
    // Each function loses a write in its own way and returns whether the host called it a success,
    // which it must not. The simulated fault ends with the function, so later failures come from
    // what the host remembers and not from the disk.
    const std::pair<const char*, std::function<bool(const StickBinder&)>> losses[] = {
        {"a sync",
         [this](const StickBinder& open) {
             const FailingDisk disk(FailingDisk::Call::Sync, root + "/f");
             return open.call(file::Fsync).ok();
         }},
        {"a release",
         [this](const StickBinder& open) {
             const FailingDisk disk(FailingDisk::Call::Close, root + "/f");
             return open.call(file::Release).ok();
         }},
        {"a write",
         [](const StickBinder& open) {
             const FullDisk full(1000);
             return open.call(file::Write, qint64{0}, noise(2000)).ok();
         }},
    };
    // A second host on the same folder: the loss has to be known to it as well, not just to the
    // session that suffered it.
    const LentFolders otherSession(root);
    // Makes a fresh file, writes to it and has the given function lose the data. The binder goes
    // away on return, so what follows works with a new opening.
    const auto loseWrite = [&](const auto& lose) {
        writeFile(root + "/f", {});
        const StickBinder open = host.shared.open(folder::Open, "/f", "rw");
        EXPECT_EQ(open.call(file::Write, qint64{0}, QByteArray("lost")).value(), 4);
        return lose(open);
    };
    for (const auto& [name, lose] : losses) {
        EXPECT_FALSE(loseWrite(lose)) << name;

        const StickBinder reopened = host.shared.open(folder::Open, "/f", "rw");
        EXPECT_FALSE(reopened.call(file::Fsync).ok()) << name;
        EXPECT_FALSE(otherSession.shared.open(folder::Open, "/f", "rw").call(file::Fsync).ok()) << name;
        // Having reported the loss does not settle it, so asking again must fail again.
        EXPECT_FALSE(reopened.call(file::Fsync).ok()) << name;

        // Emptying the file and writing it anew replaces whatever was lost, and from then on a
        // sync may succeed.
        EXPECT_TRUE(reopened.call(file::Truncate, 0).ok()) << name;
        EXPECT_TRUE(reopened.call(file::Write, qint64{0}, QByteArray("whole")).ok()) << name;
        EXPECT_TRUE(reopened.call(file::Fsync).ok()) << name;
        EXPECT_EQ(readFile(root + "/f"), "whole") << name;
    }

    // Removal ends the matter too: a new file under the same name must not inherit the loss of the
    // old one.
    EXPECT_FALSE(loseWrite(losses[0].second));
    EXPECT_TRUE(host.shared.call(folder::Delete, "/f").ok());
    EXPECT_EQ(host.shared.call(folder::Create, "/", "text/plain", "f").value(), "/f");
    const StickBinder made = host.shared.open(folder::Open, "/f", "rw");
    EXPECT_TRUE(made.call(file::Write, qint64{0}, QByteArray("new")).ok());
    EXPECT_TRUE(made.call(file::Fsync).ok());
}

// After a power cut a name that missed the disk may be gone, and with it all that was written under it.
TEST_F(SharedFolder, AFolderWhoseSyncFailedFailsTheSyncsOfItsFilesUntilOneSucceeds)
{
    struct Change {
        const char* name;
        std::function<bool()> make;
        const char* file;       ///< below the folder, which the stick then writes
        const char* openedAt{}; ///< where the stick holds the file open from before the change, if it does
    };
    const Change changes[] = {
        {"a rename", [&] { return host.shared.call(folder::Rename, "/dir/a", "b").ok(); }, "/dir/b"},
        {"a creation that cannot be taken back",
         [&] {
             // After the failed sync the host tries to remove what it made. With that failing as
             // well, the file stays under a name that may not be on the disk, which is the case
             // wanted here.
             const FailingDisk undeletable(FailingDisk::Call::Remove, root + "/dir/new");
             return host.shared.call(folder::Create, "/dir", "text/plain", "new").ok();
         },
         "/dir/new"},
        {"a move of a file held open",
         [&] { return host.shared.call(folder::Move, "/other/m", "/other", "/dir").ok(); }, "/dir/m",
         "/other/m"},
        {"a move of the folder of a file held open",
         [&] { return host.shared.call(folder::Move, "/other", "/", "/dir").ok(); }, "/dir/other/m",
         "/other/m"},
        {"a creation, that cannot be taken back, of the folder of the file's folder",
         [&] {
             const FailingDisk undeletable(FailingDisk::Call::Remove, root + "/dir/sub");
             // Comes out false only if the first creation is refused and both deeper ones succeed,
             // so the caller's check for false covers all three. Those two sync folders other than
             // "/dir" and are not hit.
             return host.shared.call(folder::Create, "/dir", kFolderType, "sub").ok()
                    || !host.shared.call(folder::Create, "/dir/sub", kFolderType, "deeper").ok()
                    || !host.shared.call(folder::Create, "/dir/sub/deeper", "text/plain", "f").ok();
         },
         "/dir/sub/deeper/f"},
    };
    for (const auto& [name, make, file, openedAt] : changes) {
        QDir(root).removeRecursively();
        writeFile(root + "/dir/a", "a");
        writeFile(root + "/other/m", "m");
        std::optional<StickBinder> held;
        // Opened under the old path, so the host has to connect the open file with its new folder
        // once the move is made.
        if (openedAt)
            held.emplace(host.shared.open(folder::Open, openedAt, "rw"));
        // Held in an optional so that the fault can be ended and set up again in the middle of the
        // round.
        std::optional<FailingDisk> disk(std::in_place, FailingDisk::Call::Sync, root + "/dir");
        EXPECT_FALSE(make()) << name;
        const StickBinder open = held ? *held : host.shared.open(folder::Open, file, "rw");
        // The write itself works and the file's own sync would too; only the doubt about the
        // folder may make the sync fail.
        ASSERT_TRUE(open.call(file::Write, qint64{0}, QByteArray("data")).ok()) << name;
        EXPECT_FALSE(open.call(file::Fsync).ok()) << name;
        // The host must not forget the folder after one failed try, so a repeated sync fails for
        // as long as the folder's does.
        EXPECT_FALSE(open.call(file::Fsync).ok()) << name;

        disk.reset();
        // The sync of the file makes up for the folder's missed one, without a further change to
        // the folder.
        EXPECT_TRUE(open.call(file::Fsync).ok()) << name;
        // On the disk now, the folder is not synced again.
        disk.emplace(FailingDisk::Call::Sync, root + "/dir");
        EXPECT_TRUE(open.call(file::Fsync).ok()) << name;
        EXPECT_EQ(readFile(root + file), "data") << name;
    }
}

// A received file is written under such a name in the chosen folder, which may be the shared one.
TEST_F(SharedFolder, TheHostsTemporaryFilesAreNoDocumentsOfTheStick)
{
    const QString temporary = "/.tarnix-part-0123456789abcdef";
    const QString another = ".tarnix-part-fedcba9876543210";
    writeFile(root + temporary, "half a received file");
    // Begins like a temporary file's name but does not end in 16 hexadecimal digits, so it belongs
    // to the user and has to stay.
    writeFile(root + "/.tarnix-part-notes", "the user's own");
    QDir().mkpath(root + "/dir");
    // The refusal has to hold for a temporary name as the document asked for and also as the name
    // to be given, with or without the leading slash.
    const std::pair<const char*, std::function<HostReply()>> calls[] = {
        {"a query", [&] { return host.shared.call(folder::Query, temporary); }},
        {"a query without a slash", [&] { return host.shared.call(folder::Query, temporary.mid(1)); }},
        {"an open", [&] { return host.shared.call(folder::Open, temporary, "r"); }},
        {"a removal", [&] { return host.shared.call(folder::Delete, temporary); }},
        {"a rename of it", [&] { return host.shared.call(folder::Rename, temporary, "mine"); }},
        {"a move of it", [&] { return host.shared.call(folder::Move, temporary, "/", "/dir"); }},
        {"a creation under such a name",
         [&] { return host.shared.call(folder::Create, "/", "text/plain", another); }},
        {"a rename to such a name",
         [&] { return host.shared.call(folder::Rename, "/.tarnix-part-notes", another); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_FALSE(call().ok()) << name;

    EXPECT_EQ(readFile(root + temporary), "half a received file");
    EXPECT_FALSE(QFile::exists(root + "/" + another));
    // The user's file is absent from the list too, but only because names with a leading dot are
    // hidden.
    EXPECT_EQ(textsOf(host.shared.call(folder::QueryChildren, "/", "").value(), 2), QStringList{"dir"});

    // What no writer holds goes at the next start, but a name of another form is somebody's file.
    platform::DurableFile::removeAbandoned(platform::ConfinedFolder(root), {});
    EXPECT_FALSE(QFile::exists(root + temporary));
    EXPECT_EQ(readFile(root + "/.tarnix-part-notes"), "the user's own");
}

TEST_F(SharedFolder, TheStickReadsALargeFileAndLeavesNothingOpen)
{
    // An odd size, so that the last piece is shorter than the others if the file is read in blocks
    // of an even size.
    const QByteArray content = noise(3'000'001);
    writeFile(root + "/large", content);
    host.run("share-read", {{"id", "/large"}, {"to", base + "/copy"}});
    EXPECT_EQ(readFile(base + "/copy"), content);

    const StickBinder forgotten = host.shared.open(folder::Open, "/large", "r");
    // Exactly one also shows that the reading above left no descriptor behind.
    EXPECT_EQ(descriptorsOf(root + "/large"), 1);
    // The stick drops its reference without the call that closes the file, and that alone has to
    // free the descriptor.
    forgotten.release();
    EXPECT_EQ(descriptorsOf(root + "/large"), 0);
}

TEST_F(SharedFolder, NothingIsReachableWhileSharingIsOffOrHasNoFolder)
{
    writeFile(root + "/f", "hello");
    const StickBinder open = host.shared.open(folder::Open, "/f", "r");
    const StickBinder listing = host.shared.open(folder::Iterate, "/", "");
    // Tries the calls by which the stick could reach or change something; each has to be refused,
    // whatever form the id takes.
    const auto expectNothingShared = [this](const QString& id) {
        EXPECT_FALSE(host.shared.call(folder::QueryRoot).ok());
        EXPECT_FALSE(host.shared.call(folder::Query, id).ok());
        EXPECT_FALSE(host.shared.call(folder::Iterate, "/", "").ok());
        EXPECT_FALSE(host.shared.call(folder::Open, id, "r").ok());
        EXPECT_FALSE(host.shared.call(folder::Delete, id).ok());
    };

    host.config.setShareFolderState(false);
    // Objects handed out earlier would outlive the setting, so the closing has to reach them as
    // well: the open file and the listing stop answering, and the file's descriptor is freed.
    host.folderProvider->onSharedFolderClosing();
    expectNothingShared("/f");
    EXPECT_FALSE(open.call(file::GetSize).ok());
    EXPECT_FALSE(listing.call(iterator::NextBatch).ok());
    EXPECT_EQ(descriptorsOf(root + "/f"), 0);

    host.config.setShareFolderState(true);
    host.config.setShareFolderPath({});
    // The full path is used here on purpose. Joined to an empty folder path it would name the real
    // file, so the host has to refuse before it resolves any id.
    expectNothingShared(root + "/f");
}
