/*
 * Checks the record stream in both directions: the chunks that TarFileWriter makes of paths on the
 * disk, and the tree that TarFileParser and HandleParseData leave in a folder. Vectors from
 * flash_stream.json fix the expected bytes, while chunksOf() and unpack() turn each direction into
 * one call, so that a round trip ends in a Tree to compare. The last two tests break a reception
 * off, by a shortage of descriptors and by killing a forked child, and look at what is left in the
 * folder.
 */
#include "failing_disk.h"
#include "files_fixture.h"

#include "services/files/handle_parse_data.h"
#include "services/files/tar_file_writer.h"

#include <QCryptographicHash>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QJsonObject vector(const QString& name)
{
    return vectorFile("flash_stream.json").value(name).toObject();
}

QByteArray fromHex(const QJsonValue& text)
{
    return QByteArray::fromHex(text.toString().toLatin1());
}

QString sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

Tree vectorTree()
{
    Tree tree;
    for (const QJsonValue entry : vector("folder").value("entries").toArray())
        tree[entry["path"].toString()] = entry["type"] == "folder" ? "<folder>" : fromHex(entry["content"]);
    return tree;
}

// Runs the writer over the paths and returns its chunks, whose sequence numbers must count up from
// 0 without a gap. prepare() has to come before startReading(), and the callback has delivered all
// chunks by the time that returns.
QByteArrayList chunksOf(const QStringList& paths, qint64* total = nullptr)
{
    QByteArrayList chunks;
    TarFileWriter writer([&](int sequence, const QByteArray& chunk) {
        EXPECT_EQ(sequence, chunks.size());
        chunks.append(chunk);
    });
    writer.prepare(paths, {});
    writer.startReading({});
    if (total)
        *total = writer.total();
    return chunks;
}

// Feeds the stream in pieces of cut bytes, the last one shorter if need be, and returns what the
// folder then holds. The parser must have met an end record, so a stream passed here needs one.
Tree unpack(const QByteArray& stream, qsizetype cut = kChunkSize, const QString& folder = makeTempFolder())
{
    HandleParseData handler{platform::ConfinedFolder(folder)};
    TarFileParser parser(handler);
    for (qsizetype offset = 0; offset < stream.size(); offset += cut)
        parser.feed(stream.mid(offset, cut));
    EXPECT_TRUE(parser.isTerminated());
    return treeOf(folder);
}

} // namespace

TEST(RecordStream, TheFolderVectorIsReadHoweverItIsCut)
{
    const QByteArray stream = fromHex(vector("folder").value("stream"));
    // A record's header is two 32-bit numbers, 8 bytes in all: the smallest cuts split the numbers
    // themselves, and 7, 8 and 9 fall just before, at and just after the header's end.
    for (const qsizetype cut : {1, 2, 3, 7, 8, 9, 100, 65536})
        EXPECT_EQ(unpack(stream, cut), vectorTree()) << cut;
}

TEST(RecordStream, TheFolderVectorIsWritten)
{
    const QString base = makeTempFolder();
    for (const auto& [path, content] : vectorTree()) {
        if (content == "<folder>")
            QDir().mkpath(base + path);
        else
            writeFile(base + path, content);
    }
    // The keys are sorted and a folder's path comes before the paths below it, so the first key is
    // the top folder. The writer gets only that one and has to find the rest itself.
    QByteArray stream = chunksOf({base + vectorTree().begin()->first}).join();
    EXPECT_EQ(unpack(stream), vectorTree());

    // The order within a folder is the file system's.
    QJsonArray left = vector("folder").value("entries").toArray();
    // Strips from the front of the stream the records of whichever entry comes next, then searches
    // the remaining entries from the start. On a match at index 2, exchange() hands 2 to
    // removeAt() and leaves -1, which the loop's increment turns into 0.
    for (qsizetype index = 0; index < left.size(); ++index) {
        if (const QByteArray records = fromHex(left.at(index)["records"]); stream.startsWith(records)) {
            stream.remove(0, records.size());
            left.removeAt(std::exchange(index, -1));
        }
    }
    EXPECT_TRUE(left.isEmpty());
    // With the records of each entry gone, the remainder must equal the stream of a transfer
    // without entries.
    EXPECT_EQ(stream, fromHex(vector("nothing").value("stream")));
}

TEST(RecordStream, TheFilesVectorIsWrittenChunkForChunk)
{
    const QString base = makeTempFolder();
    QStringList paths;
    qint64 sizes = 0;
    for (const QJsonValue entry : vector("files").value("entries").toArray()) {
        QByteArray content(entry["size"].toInt(), 0);
        // Byte n is n % 251, so byte 251 is 0 again and byte 256 is 5. As the pattern does not
        // repeat at a power of two, a block read from a wrong offset of that kind changes the
        // digest.
        std::ranges::generate(content, [index = 0]() mutable { return char(index++ % 251); });
        paths.append(base + entry["path"].toString());
        writeFile(paths.last(), content);
        sizes += content.size();
    }

    qint64 total = 0;
    QJsonArray described;
    for (const QByteArray& chunk : chunksOf(paths, &total))
        described.append(
            QJsonObject{{"sequence", described.size()}, {"size", chunk.size()}, {"sha256", sha256(chunk)}});
    EXPECT_EQ(described, vector("files").value("chunks").toArray());
    EXPECT_EQ(total, sizes);
    // Even without paths the writer sends one chunk, for the receiver has to learn that the stream
    // has ended.
    EXPECT_EQ(chunksOf({}), QByteArrayList{fromHex(vector("nothing").value("stream"))});
}

TEST(RecordStream, TheWriterFollowsLinksButNotInCircles)
{
    const QString base = makeTempFolder();
    writeFile(base + "/top/sub/file", "x");
    writeFile(base + "/top/.hidden", "x");
    // This link leads from /top/sub back to /top and would never end, so it is missing from the
    // result, below the alias too. The alias leads to a sibling and is followed, which sends the
    // file twice.
    ASSERT_EQ(symlink("..", QFile::encodeName(base + "/top/sub/up")), 0);
    ASSERT_EQ(symlink("sub", QFile::encodeName(base + "/top/alias")), 0);

    EXPECT_EQ(unpack(chunksOf({base + "/top"}).join()), (Tree{{"/top", "<folder>"},
                                                              {"/top/alias", "<folder>"},
                                                              {"/top/alias/file", "x"},
                                                              {"/top/sub", "<folder>"},
                                                              {"/top/sub/file", "x"}}));
}

TEST(RecordStream, OddRecordsAreSkippedWithoutTouchingAnyFile)
{
    // "/unopened" is replaced by "/b" before any content or closing record arrives, so no file is
    // made for it. "/b" is still a file because the type of two bytes is skipped and the earlier
    // type 1 stands. What follows the end record is ignored.
    const QByteArray stream = record(3, "\2") + fileRecords("/a", "A") + entryRecords("/device", 9, "dropped")
                              + record(0, "/unopened") + record(3, "\1") + record(0, "/b") + record(0)
                              + record(77, noise(100'000)) + record(3, "\2\2") + record(1, "B") + endRecord()
                              + fileRecords("/late", "x");

    EXPECT_EQ(unpack(stream), (Tree{{"/a", "A"}, {"/b", "B"}}));
    // This header announces a value of 4,294,967,295 bytes, which must be refused at once and not
    // waited for or allocated.
    EXPECT_THROW(unpack(QByteArray::fromHex("00000000ffffffff")), std::length_error);
}

TEST(RecordStream, ATakenNameGetsANumber)
{
    const QString folder = makeTempFolder();
    for (const char* path : {"/a.txt", "/a(1).txt", "/archive.tar.gz", "/README", "/Album.2023/old"})
        writeFile(folder + path, "old");
    Tree expected = treeOf(folder);
    // The number goes between the part before the first dot and the last suffix. "/a(1).txt" is
    // taken as well, so the file becomes "/a(2).txt"; a renamed folder loses its suffix.
    expected.merge(Tree{{"/a(2).txt", "1"},
                        {"/archive(1).gz", "2"},
                        {"/README(1)", "3"},
                        {"/Album(1)", "<folder>"},
                        {"/Album(1)/old", "4"},
                        {"/Album.2023b", "<folder>"},
                        {"/Album.2023b/x", "5"}});

    // The child of "/Album.2023" must follow its folder to "/Album(1)". "/Album.2023b" merely
    // begins with the same letters, so its child must stay where it is.
    const QByteArray stream = fileRecords("/a.txt", "1") + fileRecords("/archive.tar.gz", "2")
                              + fileRecords("/README", "3") + folderRecords("/Album.2023b")
                              + folderRecords("/Album.2023") + fileRecords("/Album.2023/old", "4")
                              + fileRecords("/Album.2023b/x", "5") + endRecord();
    EXPECT_EQ(unpack(stream, kChunkSize, folder), expected);
}

// Making a file takes two descriptors at once, and looking its name up again would take two more.
TEST(RecordStream, AFileMadeWithTheLastDescriptorsIsTheOneThatAFailedStreamRemoves)
{
    struct Removal {
        const char* name;
        std::function<bool(HandleParseData&)> remove;
        Tree left;
    };
    const Removal removals[] = {
        {"unfinished",
         [](HandleParseData& handler) {
             handler.dropUnfinished();
             return true;
         },
         {{"/a", "whole"}}},
        {"created", [](HandleParseData& handler) { return handler.removeCreated(); }, {}},
    };
    for (const auto& [name, remove, left] : removals) {
        const QString folder = makeTempFolder();
        HandleParseData handler{platform::ConfinedFolder(folder)};
        handler.onNewFile("/a");
        handler.onData("whole");
        handler.onFileEnd();
        // "/a" is complete before the shortage begins, so dropUnfinished() has to spare it,
        // whereas removeCreated() takes it back too.
        handler.closeFile();
        {
            // The shortage ends with this block, so the removal and the look at the folder have
            // descriptors again.
            const DescriptorsRunOut shortage(2);
            EXPECT_NO_THROW(handler.onNewFile("/b")) << name;
        }
        EXPECT_TRUE(remove(handler)) << name;
        EXPECT_EQ(treeOf(folder), left) << name;
    }
}

// After the restart the stick sends the file again: the user must find it whole, and only once.
TEST(RecordStream, AKillAtAnyStepOfAReceivedFileLeavesNoPartOfItUnderAName)
{
    using enum FailingDisk::Call;
    const QString temporary = "/.tarnix-part-*";
    const struct {
        const char* name;
        FailingDisk::Call call;
        QString path;
    } steps[] = {
        {"a write in the middle", Write, temporary},
        {"a sync on the way", DataSync, temporary},
        {"the file's sync", Sync, temporary},
        {"its close", Close, temporary},
        {"its rename", Rename, "/b"},
        {"the folder's sync", Sync, ""},
    };
    // These 9 MiB put the middle of the stream inside "/b": by then "/a" is complete, and the
    // steps to be hit still lie ahead.
    const QByteArray content = noise(9 << 20);
    const QByteArray stream = fileRecords("/a", "whole") + fileRecords("/b", content) + endRecord();
    for (const auto& [name, call, path] : steps) {
        const QString folder = makeTempFolder();
        // The kill has to strike a process other than the test's own. A child that gets through
        // leaves by _exit(), without running the rest of the tests, and its normal exit tells the
        // parent that the step never came.
        const pid_t child = ::fork();
        if (child == 0) {
            HandleParseData handler{platform::ConfinedFolder(folder)};
            TarFileParser parser(handler);
            const qsizetype half = stream.size() / 2;
            parser.feed(stream.first(half));
            // Armed only after the first half, so that the steps of "/a" cannot set it off.
            const FailingDisk kill(call, folder + path, FailingDisk::Effect::Kill);
            parser.feed(stream.sliced(half));
            handler.finish();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << name;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << name << ": the step never came";

        // Either nothing or the whole file, and the next stream into the folder tidies what the kill left.
        Tree left = treeOf(folder);
        // "/a" must have survived in each case, while "/b" may or may not have its name yet.
        // Anything else still there has to be a temporary file.
        EXPECT_EQ(left.erase("/a"), 1) << name;
        left.erase("/b");
        EXPECT_EQ(std::ranges::count_if(
                      left, [](const auto& entry) { return entry.first.startsWith("/.tarnix-part-"); }),
                  left.size())
            << name;
        const bool wasWhole = QFile::exists(folder + "/b");
        if (wasWhole) {
            EXPECT_EQ(readFile(folder + "/b"), content) << name;
        }

        // Sending "/b" again yields "/b(1)" if the first one had already got its name. The exact
        // comparison below also shows that the temporary file is gone.
        unpack(fileRecords("/b", content) + endRecord(), kChunkSize, folder);
        Tree expected{{"/a", "whole"}, {"/b", content}};
        if (wasWhole)
            expected.emplace("/b(1)", content);
        EXPECT_EQ(treeOf(folder), expected) << name;
    }
}
