#include "files_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// A lent folder with every kind of way out planted in it, and tempting things beside it.
class Confinement : public FilesTest {
protected:
    Confinement()
    {
        for (const char* path : {"/secret", "/outside/secret", "/outside/se/secret", "/lent-old/secret",
                                 "/lent/mine", "/lent/repo/.keep"})
            writeFile(base + path, "precious");
        link("../outside", "/link");
        link(base + "/outside", "/absolute");
        link("../secret", "/file-link");
        link("../planted", "/dangling");
        link("../../outside", "/repo/se");
        mkfifo(QFile::encodeName(root + "/fifo"), 0600);
        before = treeOf(base);
    }

    void link(const QString& target, const QString& path) const
    {
        ASSERT_EQ(symlink(QFile::encodeName(target), QFile::encodeName(root + path)), 0);
    }

    void TearDown() override { EXPECT_EQ(treeOf(base), before); }

    static bool listsAnything(const StickBinder& owner, const HostReply& opening)
    {
        if (!opening.ok())
            return false;
        const HostReply batch = owner.objectIn(opening).call(iterator::NextBatch);
        return batch.ok() && !batch.value().toArray().isEmpty();
    }

    Tree before;
};

const QStringList kHostilePaths{
    "",
    "..",
    "/..",
    "../secret",
    "/../secret",
    "/repo/../../secret",
    "-old/secret",
    "/link/secret",
    "/absolute/secret",
    "/file-link/",
    "/dangling/x",
    "/repo/se/secret",
    "/fifo/x",
    QString::fromLatin1("/mine\0/../../secret", 19),
};

} // namespace

TEST_F(Confinement, TheSharedFolderRefusesIdsThatLeaveIt)
{
    const StickBinder& shared = host.shared;
    for (const QString& id : kHostilePaths + QStringList{"/link", "/absolute", "/dangling", "/fifo"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(shared.call(folder::Query, id).ok());
        EXPECT_FALSE(shared.call(folder::QueryChildren, id, "").ok());
        EXPECT_FALSE(listsAnything(shared, shared.call(folder::Iterate, id, "")));
        EXPECT_FALSE(shared.call(folder::Open, id, "r").ok());
        EXPECT_FALSE(shared.call(folder::Open, id, "w").ok());
        EXPECT_FALSE(shared.call(folder::Create, id, "text/plain", "new").ok());
        EXPECT_FALSE(shared.call(folder::Create, "/", "text/plain", id).ok());
        EXPECT_FALSE(shared.call(folder::Delete, id).ok());
        EXPECT_FALSE(shared.call(folder::Rename, id, "stolen").ok());
        EXPECT_FALSE(shared.call(folder::Rename, "/mine", id).ok());
        EXPECT_FALSE(shared.call(folder::Move, id, "/", "/repo").ok());
        EXPECT_FALSE(shared.call(folder::Move, "/mine", "/", id).ok());
    }
    EXPECT_FALSE(shared.call(folder::Create, "/", "text/plain", "dangling").ok());
    EXPECT_EQ(textsOf(shared.call(folder::QueryChildren, "/", "").value(), 2), (QStringList{"mine", "repo"}));
}

TEST_F(Confinement, TheSharedFolderItselfCannotBeChanged)
{
    for (const char* id : {"/", "//", "/."}) {
        EXPECT_FALSE(host.shared.call(folder::Delete, id).ok());
        EXPECT_FALSE(host.shared.call(folder::Rename, id, "other").ok());
        EXPECT_FALSE(host.shared.call(folder::Move, id, "/", "/repo").ok());
    }
}

TEST_F(Confinement, BackupsRefuseNamesThatLeaveTheFolder)
{
    const auto expectRefused = [](const StickBinder& store, const QString& name) {
        EXPECT_FALSE(store.call(blob::GetData, name, qint64{0}, 100).ok());
        EXPECT_FALSE(store.call(blob::GetMetadata, name).ok());
        EXPECT_FALSE(store.call(blob::Put, name, qint64{0}, QByteArray("x")).ok());
        EXPECT_FALSE(store.call(blob::Commit, name).ok());
        EXPECT_FALSE(store.call(blob::Delete, name).ok());
        EXPECT_FALSE(!name.isEmpty() && listsAnything(store, store.call(blob::Iterate, name)));
    };

    const StickBinder store = host.backups.open(backup::Open, "repo");
    for (const QString& text : kHostilePaths) {
        SCOPED_TRACE(text.toStdString());
        expectRefused(store, text);
        EXPECT_FALSE(host.backups.call(backup::Open, text).ok());
    }
    EXPECT_FALSE(host.backups.call(backup::Open, "Tarnix-Backup.repo").ok());
    for (const char* name : {"..secret", "ab/../../../secret", "secret"})
        expectRefused(store, name);
    expectRefused(host.backups.open(backup::Open, "link"), "secret");
}

TEST_F(Confinement, ATransferRefusesPathsOutsideWhatItCreated)
{
    for (const QString& path : kHostilePaths + QStringList{"/", "/repo/new", "/new/../../secret"}) {
        if (path == "/file-link/")
            continue; // a top-level name, which gets a number like any that is taken
        for (const QByteArray& records : {fileRecords(path, "x"), folderRecords(path) + record(1, "x")}) {
            const auto [session, stream] = beginExport();
            EXPECT_FALSE(stream.call(transfer::Write, 0, records + endRecord()).ok()) << qPrintable(path);
            EXPECT_FALSE(session.call(transfer::Close).ok());
        }
    }

    const auto [session, stream] = beginExport();
    const QByteArray taken = fileRecords("/file-link", "x") + fileRecords("/dangling", "x")
                             + fileRecords("/fifo", "x") + folderRecords("/link")
                             + fileRecords("/link/secret", "x") + endRecord();
    EXPECT_TRUE(stream.call(transfer::Write, 0, taken).ok());
    EXPECT_EQ(readFile(root + "/link(1)/secret"), "x");
    EXPECT_TRUE(session.call(transfer::Cancel).ok());
}
