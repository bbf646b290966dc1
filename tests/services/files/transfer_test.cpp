#include "failing_disk.h"
#include "files_fixture.h"

#include "services/files/transfer_sender.h"

#include <condition_variable>
#include <future>

namespace {

class Transfer : public FilesTest {
protected:
    QString makeTrip() const
    {
        const QString trip = base + "/source/Trip";
        writeFile(trip + "/empty.txt", {});
        writeFile(trip + "/one piece", noise(65536, 1));
        writeFile(trip + "/照片/two pieces 🙂", noise(65537, 2));
        writeFile(trip + "/照片/back\\slash", noise(9'000'000, 3)); // past a step of the write-behind
        QDir().mkpath(trip + "/empty folder");
        return trip;
    }

    /// Asks the user, and lets `meanwhile` happen while the dialog stays open.
    QJsonObject chooseWhile(const std::function<void()>& meanwhile)
    {
        std::future<QJsonObject> outcome;
        const auto isOver = [&] { return outcome.wait_for(0s) == std::future_status::ready; };
        host.user = [&](const TransferChoice&) {
            meanwhile();
            EXPECT_TRUE(waitUntil(isOver));
            return QStringList{root};
        };
        outcome = std::async(std::launch::async, [this] {
            try {
                return host.session.stick.control("transfer-export", {{"from", root}});
            } catch (const std::runtime_error& error) {
                return QJsonObject{{"error", error.what()}};
            }
        });
        EXPECT_TRUE(waitUntil(isOver));
        return outcome.get();
    }

    static QCborValue deviceStream(qint64 id)
    {
        return QCborArray{kReferenceWireName, QCborMap{{1, IFlashTransferStream::kDescriptor}, {2, id}}};
    }
};

/// A small disk of its own, mounted while it lives, so that its free space tells it from the others.
class SmallDisk {
public:
    static constexpr qint64 kBytes = 4 << 20;

    SmallDisk()
        : m_mounted(
            run("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(kBytes), "tmpfs", folder})
                .succeeded())
    {
    }
    ~SmallDisk()
    {
        if (m_mounted)
            run("umount", {folder});
    }
    Q_DISABLE_COPY_MOVE(SmallDisk)

    bool isMounted() const { return m_mounted; }

    const QString folder = makeTempFolder();

private:
    const bool m_mounted;
};

/// A TransferSender whose device answers only when the test says so.
class Sender : public testing::Test {
protected:
    Sender()
    {
        QObject::connect(binder.data(), &VBinder::sendToDevice, [this](const QByteArray& packet) {
            const QCborValue call = QCborValue::fromCbor(packet.mid(9));
            const std::lock_guard lock(mutex);
            if (call[2] == transfer::CloseStream)
                ++closes;
            else
                chunks.append(call[3][1][1].toByteArray());
        });
    }

    std::unique_ptr<TransferSender> start(const QStringList& paths) const
    {
        auto sender = std::make_unique<TransferSender>(makeBinderObject<DeviceTransferStream>(binder, 7),
                                                       paths, std::stop_token());
        sender->start();
        return sender;
    }

    bool waitForChunks(qsizetype count, std::chrono::milliseconds limit = kPatience)
    {
        return waitUntil(
            [&] {
                const std::lock_guard lock(mutex);
                return chunks.size() >= count;
            },
            limit);
    }

    void answer(qint64 callId, bool ok) const
    {
        const bytes packet
            = ByteWriter().u8(0).i64(callId).append(asBytes(QCborValue(QCborMap{{1, ok}}).toCbor())).take();
        binder->receviceDeviceMessage(
            toByteArray(ByteWriter().zeros(12).u32(packet.size()).append(packet).take()));
    }

    LogCapture log;
    const QString folder = makeTempFolder();
    const QSharedPointer<VBinder> binder = VBinder::create();
    std::mutex mutex;
    QByteArrayList chunks;
    int closes = 0; ///< Of the stream, by which the host breaks it off.
};

/// Holds the thread that logs a message that begins with a text, from then until it is released, so
/// that a call can be stopped between its arrival and its work. One at a time, inside a LogCapture.
class HoldAtMessage {
public:
    explicit HoldAtMessage(const QString& message)
        : m_message(message)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&HoldAtMessage::handle);
    }
    ~HoldAtMessage()
    {
        release();
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    Q_DISABLE_COPY_MOVE(HoldAtMessage)

    /// Runs the events meanwhile, for a call that asks the user first.
    bool waitUntilHeld()
    {
        return waitUntil([this] {
            const std::lock_guard lock(m_mutex);
            return m_isHeld;
        });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_isReleased = true;
        m_changed.notify_all();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        HoldAtMessage& self = *s_current;
        self.m_previous(type, context, message);
        if (!message.startsWith(self.m_message))
            return;
        std::unique_lock lock(self.m_mutex);
        self.m_isHeld = true;
        self.m_changed.notify_all();
        self.m_changed.wait_for(lock, kPatience, [&] { return self.m_isReleased; });
    }

    static inline std::atomic<HoldAtMessage*> s_current;
    const QString m_message;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex; ///< Guards the two below.
    std::condition_variable m_changed;
    bool m_isHeld = false;
    bool m_isReleased = false;
};

} // namespace

TEST_F(Transfer, AFolderFromTheStickIsWholeWhenTheCloseIsAnswered)
{
    const QString trip = makeTrip();
    EXPECT_EQ(host.run("transfer-export", {{"from", trip}})["chosen"], root);
    EXPECT_EQ(treeOf(root), treeOf(base + "/source"));
}

TEST_F(Transfer, TakesTheSticksChunksUpToTheLimitOfAnAnswerAndSaysWhyItDropsALargerOne)
{
    constexpr qsizetype kAnswerLimit = 4 << 20; // of command 18
    const LogCapture log;
    const QString trip = base + "/source/Trip";
    writeFile(trip + "/video", noise(9'000'000, 4));

    EXPECT_EQ(host.run("transfer-export", {{"from", trip}, {"chunkBytes", kAnswerLimit - 1024}})["chosen"],
              root);
    EXPECT_EQ(treeOf(root), treeOf(base + "/source"));

    QDir(root).removeRecursively();
    QDir().mkpath(root);
    EXPECT_THROW(host.run("transfer-export", {{"from", trip}, {"chunkBytes", kAnswerLimit}}),
                 std::runtime_error);
    EXPECT_TRUE(log.contains("too large for its command 18, whose payload may be 4194304 bytes at most"));
    EXPECT_FALSE(QFile::exists(root + "/Trip/video"));
}

TEST_F(Transfer, WhatDoesNotReachTheDiskFailsTheClose)
{
    using enum FailingDisk::Call;
    const QString trip = makeTrip();
    // A file is written under a temporary name in the chosen folder until it is whole.
    const char* const received = "/.tarnix-part-*";
    for (const auto& [call, entry] : {std::pair{Sync, received},
                                      {Close, received},
                                      {WriteBack, received},
                                      {DataSync, received},
                                      {Sync, "/Trip/照片"},
                                      {Sync, ""}}) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const FailingDisk disk(call, root + entry);
        EXPECT_THROW(host.run("transfer-export", {{"from", trip}}), std::runtime_error) << entry;
    }
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    host.run("transfer-export", {{"from", trip}});
    EXPECT_EQ(treeOf(root), treeOf(base + "/source"));
}

// A device that is refused a chunk may open a new stream and send the rest whole.
TEST_F(Transfer, AStreamThatDidNotReachTheDiskFailsTheCloseThoughALaterOneIsWhole)
{
    using Fault = std::function<std::shared_ptr<void>()>;
    const Fault faults[] = {
        [this] { return std::make_shared<FailingDisk>(FailingDisk::Call::Sync, root + "/.tarnix-part-*"); },
        [] { return std::make_shared<FullDisk>(1000); },
    };
    for (const Fault& fault : faults) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const auto [session, first] = beginExport();
        {
            const std::shared_ptr<void> failing = fault();
            EXPECT_FALSE(
                first.call(transfer::Write, 0, fileRecords("/a", noise(2000)) + fileRecords("/b", "2")).ok());
        }
        const StickBinder second = session.open(transfer::ExportStream, streamType("tar"));
        EXPECT_TRUE(second.call(transfer::Write, 0, fileRecords("/c", "3") + endRecord()).ok());
        EXPECT_TRUE(second.call(transfer::CloseStream).ok());
        EXPECT_FALSE(session.call(transfer::Close).ok());
    }
}

// Neither the file whose sync failed nor the whole one before it may outlast the transfer that the stick
// gives up, and the cancel says so.
TEST_F(Transfer, ACancelAfterAFailedCloseRemovesWhatTheTransferMade)
{
    const auto [session, stream] = beginExport();
    {
        const FailingDisk disk(FailingDisk::Call::Sync, root + "/.tarnix-part-*");
        EXPECT_FALSE(stream.call(transfer::Write, 0, fileRecords("/a", "whole") + endRecord()).ok());
        EXPECT_FALSE(session.call(transfer::Close).ok());
    }
    EXPECT_EQ(treeOf(root), Tree());

    const Export next = beginExport();
    ASSERT_TRUE(
        next.stream.call(transfer::Write, 0, fileRecords("/a", "whole") + fileRecords("/b", "x")).ok());
    {
        const FailingDisk disk(FailingDisk::Call::Sync, root + "/.tarnix-part-*");
        EXPECT_FALSE(next.session.call(transfer::Close).ok());
    }
    EXPECT_EQ(treeOf(root), (Tree{{"/a", "whole"}}));
    {
        const FailingDisk undeletable(FailingDisk::Call::Remove, root + "/a");
        EXPECT_FALSE(next.session.call(transfer::Cancel).ok());
    }
    EXPECT_TRUE(next.session.call(transfer::Cancel).ok());
    EXPECT_EQ(treeOf(root), Tree());
}

TEST_F(Transfer, EachStreamCountsAmongTheObjectsThatTheDeviceHasTheHostHold)
{
    const auto [session, first] = beginExport();
    // The rest of the allowance is taken here, but for one stream.
    Allowance& allowance = host.session.binder->childObjects();
    std::vector<Allowance::Share> others;
    while (allowance.held() + 1 < allowance.limit())
        others.push_back(allowance.take());

    EXPECT_TRUE(session.call(transfer::ExportStream, streamType("tar")).ok());
    const HostReply refused = session.call(transfer::ExportStream, streamType("tar"));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.map[3][2].toString().contains("must release some first"))
        << qPrintable(refused.map[3][2].toString());

    EXPECT_TRUE(session.call(transfer::Cancel).ok());
    const Export next = beginExport();
    EXPECT_TRUE(next.stream.call(transfer::Write, 0, fileRecords("/a", "1") + endRecord()).ok());
    EXPECT_TRUE(next.session.call(transfer::Close).ok());
}

TEST_F(Transfer, ACancelThatLeavesSomethingBehindFails)
{
    const auto [session, stream] = beginExport();
    EXPECT_TRUE(
        stream.call(transfer::Write, 0, folderRecords("/d") + fileRecords("/d/x", "1") + endRecord()).ok());
    {
        const FailingDisk disk(FailingDisk::Call::Remove, root + "/d/x");
        EXPECT_FALSE(session.call(transfer::Cancel).ok());
    }
    EXPECT_EQ(treeOf(root), (Tree{{"/d", "<folder>"}, {"/d/x", "1"}}));
}

TEST_F(Transfer, WhatACancelLeavesIsTriedAgainByTheNextAndTheCloseFails)
{
    for (const bool stillFails : {true, false}) {
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        const auto [session, stream] = beginExport();
        ASSERT_TRUE(
            stream.call(transfer::Write, 0, folderRecords("/d") + fileRecords("/d/x", "1") + endRecord())
                .ok());
        const Tree created{{"/d", "<folder>"}, {"/d/x", "1"}};
        std::optional<FailingDisk> disk(std::in_place, FailingDisk::Call::Remove, root + "/d/x");
        EXPECT_FALSE(session.call(transfer::Cancel).ok());
        if (!stillFails)
            disk.reset();

        EXPECT_EQ(session.call(transfer::Cancel).ok(), !stillFails) << stillFails;
        EXPECT_EQ(treeOf(root), stillFails ? created : Tree()) << stillFails;
        EXPECT_FALSE(session.call(transfer::Close).ok()) << stillFails;
    }
}

TEST_F(Transfer, ACloseAfterACancelFails)
{
    const auto [session, stream] = beginExport();
    ASSERT_TRUE(stream.call(transfer::Write, 0, fileRecords("/a", "1")).ok());
    EXPECT_TRUE(session.call(transfer::Cancel).ok());
    EXPECT_FALSE(session.call(transfer::Close).ok());
    EXPECT_EQ(treeOf(root), Tree());
}

TEST_F(Transfer, TheFreeSpaceReportedIsThatWhereTheFilesGo)
{
    const SmallDisk disk;
    ASSERT_TRUE(disk.isMounted());
    const auto freeBytes = [&] { return host.transfers.call(transfer::HostMetadata).value()[2].toInteger(); };

    // Before the user has chosen, where the choice starts, though it may not be there yet.
    host.config.setTransferPath(disk.folder + "/not yet made");
    EXPECT_LE(freeBytes(), SmallDisk::kBytes);
    EXPECT_GT(freeBytes(), 0);
    host.config.setTransferPath(base);
    EXPECT_GT(freeBytes(), SmallDisk::kBytes);

    host.userChooses({disk.folder});
    const StickBinder session = host.transfers.open(transfer::OpenExport);
    session.call(transfer::Choose, kind("folder")).value();
    EXPECT_LE(freeBytes(), SmallDisk::kBytes);
}

TEST_F(Transfer, AFolderReachesTheStickWhole)
{
    host.userChooses({makeTrip()});
    EXPECT_EQ(host.run("transfer-import", {{"kind", "folder"}, {"to", root}})["total"],
              65536 + 65537 + 9'000'000);
    EXPECT_EQ(treeOf(root), treeOf(base + "/source"));
    EXPECT_TRUE(host.session.stick.events("error").isEmpty());
}

// A stick written from the document alone takes no write on a stream before the call that opened it
// is answered, however long the answer takes to leave after the files have been walked.
TEST_F(Transfer, TheStickHasTheAnswerToItsStreamBeforeTheFirstChunk)
{
    writeFile(base + "/source/small", "abc");
    host.userChooses({base + "/source/small"});
    for (int trip = 0; trip < 50; ++trip) {
        const QString to = madeFolder(base + QStringLiteral("/received/%1").arg(trip));
        HoldAtMessage walked("File transfer to the device: 3 bytes of files");
        std::future<QJsonObject> importing = std::async(std::launch::async, [&] {
            try {
                return host.session.stick.control("transfer-import", {{"kind", "file"}, {"to", to}});
            } catch (const std::runtime_error& error) {
                return QJsonObject{{"error", error.what()}};
            }
        });
        ASSERT_TRUE(walked.waitUntilHeld());
        // A round trip to the stick while the answer is held back, long enough for a chunk to get there.
        EXPECT_EQ(host.session.stick.events("error"), QList<QJsonObject>()) << trip;
        walked.release();
        EXPECT_EQ(importing.get(), (QJsonObject{{"chosen", base + "/source/small"}, {"total", 3}})) << trip;
    }
}

TEST_F(Transfer, TheKindDecidesWhatTheUserIsAsked)
{
    TransferChoice asked;
    host.user = [&](const TransferChoice& choice) {
        asked = choice;
        return QStringList{"/a", "/b"};
    };
    const StickBinder session = host.transfers.open(transfer::OpenImport);
    for (const auto& [name, filterStart] : {std::pair("file", "File(*)"),
                                            {"video", "All(*.p"},
                                            {"image", "All(*.p"},
                                            {"apk", ""},
                                            {"folder", ""}}) {
        EXPECT_EQ(session.call(transfer::Choose, kind(name)).value(), "/a,/b");
        EXPECT_EQ(asked.filter.left(7), filterStart);
        EXPECT_EQ(asked.wantsFolder, name == QByteArray("folder"));
        EXPECT_FALSE(asked.isExport);
    }
    EXPECT_EQ(host.transfers.call(transfer::HostMetadata).value()[1], "desktop-win");
}

TEST_F(Transfer, NothingMovesWithoutTheUsersChoiceForThatDirection)
{
    const StickBinder importing = host.transfers.open(transfer::OpenImport);
    EXPECT_TRUE(importing.call(transfer::Choose, kind("folder")).ok());
    EXPECT_FALSE(importing.call(transfer::ExportStream, streamType("tar")).ok());
    EXPECT_FALSE(importing.call(transfer::ImportStream, QCborValue(nullptr)).ok());

    const StickBinder exporting = host.transfers.open(transfer::OpenExport);
    EXPECT_FALSE(importing.call(transfer::Close).ok()); // replaced
    EXPECT_FALSE(exporting.call(transfer::ExportStream, streamType("tar")).ok());
    EXPECT_TRUE(exporting.call(transfer::Choose, kind("folder")).ok());
    EXPECT_FALSE(exporting.call(transfer::ImportStream, deviceStream(77)).ok());

    host.userChooses({});
    EXPECT_FALSE(exporting.call(transfer::Choose, kind("folder")).ok());
    EXPECT_FALSE(exporting.call(transfer::ExportStream, streamType("tar")).ok());
}

TEST_F(Transfer, ACancelRemovesWhatTheSessionCreatedAndNothingElse)
{
    writeFile(root + "/a", "was here");
    const auto [session, first] = beginExport();
    first.call(transfer::Write, 0,
               fileRecords("/a", "1") + folderRecords("/d") + fileRecords("/d/x", "2")
                   + record(0, "/cut").chopped(1));
    const StickBinder second = session.open(transfer::ExportStream, streamType("tar"));
    EXPECT_TRUE(
        second.call(transfer::Write, 0, folderRecords("/e") + fileRecords("/e/y", "3") + folderRecords("/f"))
            .ok());
    EXPECT_EQ(readFile(root + "/e/y"), "3");
    writeFile(root + "/d/the user's", "meanwhile");

    EXPECT_TRUE(session.call(transfer::Cancel).ok());
    EXPECT_EQ(treeOf(root), (Tree{{"/a", "was here"}, {"/d", "<folder>"}, {"/d/the user's", "meanwhile"}}));
    EXPECT_FALSE(second.call(transfer::Write, 1, fileRecords("/late", "4")).ok());
}

TEST_F(Transfer, AMissingChunkFailsLaterWritesAndTheClose)
{
    const auto [session, stream] = beginExport();
    EXPECT_TRUE(stream.call(transfer::Write, 0, fileRecords("/a", "1")).ok());
    EXPECT_FALSE(stream.call(transfer::Write, 2, fileRecords("/c", "3")).ok());
    EXPECT_TRUE(log.contains("chunk 2 came where chunk 1 was due")) << qPrintable(log.text());
    EXPECT_FALSE(stream.call(transfer::Write, 1, endRecord()).ok());
    EXPECT_FALSE(stream.call(transfer::CloseStream).ok());
    EXPECT_FALSE(session.call(transfer::Close).ok());

    const Export withoutItsLastChunk = beginExport();
    EXPECT_TRUE(withoutItsLastChunk.stream.call(transfer::Write, 0, fileRecords("/b", "2")).ok());
    EXPECT_FALSE(withoutItsLastChunk.session.call(transfer::Close).ok());
    EXPECT_EQ(treeOf(root), (Tree{{"/a", "1"}, {"/b", "2"}}));
}

// The stick may give up before the user has chosen; once the user has, a transfer is due.
TEST_F(Transfer, ACloseWithoutAnyStreamFailsOnceTheUserHasChosen)
{
    const std::tuple<int, bool, QCborValue, bool> cases[] = {
        {transfer::OpenExport, false, {}, true},
        {transfer::OpenImport, false, {}, true},
        {transfer::OpenExport, true, {}, false},
        {transfer::OpenImport, true, {}, false},
        {transfer::OpenImport, true, QCborValue(nullptr), false}, // an importStream that failed
    };
    for (const auto& [opening, chosen, importStream, closes] : cases) {
        const StickBinder session = host.transfers.open(opening);
        if (chosen) {
            EXPECT_TRUE(session.call(transfer::Choose, kind("folder")).ok());
        }
        if (!importStream.isUndefined()) {
            EXPECT_FALSE(session.call(transfer::ImportStream, importStream).ok());
        }
        EXPECT_EQ(session.call(transfer::Close).ok(), closes) << opening << chosen;
    }
    EXPECT_EQ(treeOf(root), Tree());
}

// A new session ends the one before, whose close may have arrived and not yet begun.
TEST_F(Transfer, ACloseOvertakenByTheNextSessionIsAnsweredByWhatHadArrived)
{
    const QByteArray brokenOff = record(0, "/broken off") + record(3, QByteArray(1, 1)) + record(1, "half");
    for (const QByteArray& chunk : {brokenOff, fileRecords("/whole", "1") + endRecord()}) {
        const auto [session, stream] = beginExport();
        EXPECT_TRUE(stream.call(transfer::Write, 0, chunk).ok());
        HoldAtMessage arrived("=transfer do close=");
        std::future<bool> closed
            = std::async(std::launch::async, [&] { return session.call(transfer::Close).ok(); });
        ASSERT_TRUE(arrived.waitUntilHeld());
        host.transfers.open(transfer::OpenExport);
        arrived.release();
        EXPECT_EQ(closed.get(), chunk != brokenOff);
    }
    EXPECT_EQ(treeOf(root), (Tree{{"/whole", "1"}}));
}

// The stick's next transfer of either kind ends one to it, and the host stops sending at once.
TEST_F(Transfer, AFileOnItsWayToTheStickEndsWithTheSticksNextTransfer)
{
    const QString given = base + "/source/given";
    writeFile(given, noise(4'000'000, 4));
    const QString received = madeFolder(base + "/received");
    host.session.stick.set("lineRate", 2e6); // two seconds for the file
    host.userChooses({given});
    std::future<QString> giving = std::async(std::launch::async, [&] {
        try {
            host.session.stick.control("transfer-import", {{"kind", "file"}, {"to", received}});
            return QString();
        } catch (const std::runtime_error& error) {
            return QString(error.what());
        }
    });
    ASSERT_TRUE(waitUntil([&] { return !treeOf(received).empty(); }));

    host.userChooses({root});
    writeFile(base + "/sent", "1");
    EXPECT_EQ(host.run("transfer-export", {{"from", base + "/sent"}})["chosen"], root);
    ASSERT_EQ(giving.wait_for(kPatience / 2), std::future_status::ready);
    EXPECT_EQ(giving.get(), "transfer-import: a call to the host failed");
    EXPECT_EQ(treeOf(root), (Tree{{"/sent", "1"}}));
}

TEST_F(Transfer, AFileThatIsBrokenOffLeavesNothingUnderItsName)
{
    const auto [session, stream] = beginExport();
    const QByteArray broken = record(0, "/b") + record(3, QByteArray(1, 1)) + record(1, "half");
    EXPECT_TRUE(stream.call(transfer::Write, 0, fileRecords("/a", "whole") + broken).ok());
    EXPECT_FALSE(session.call(transfer::Close).ok());
    EXPECT_EQ(treeOf(root), (Tree{{"/a", "whole"}}));

    const Export toAFullDisk = beginExport();
    {
        const FullDisk full(1000);
        EXPECT_FALSE(toAFullDisk.stream.call(transfer::Write, 0, fileRecords("/c", noise(2000))).ok());
    }
    EXPECT_FALSE(toAFullDisk.session.call(transfer::Close).ok());
    EXPECT_EQ(treeOf(root), (Tree{{"/a", "whole"}}));
}

TEST_F(Transfer, AFullDiskFailsTheCloseEvenWhenNoWriteIsAnswered)
{
    const auto [session, stream] = beginExport();
    const FullDisk full(1000);
    stream.callOneWay(transfer::Write, 0, fileRecords("/a", noise(2000)));
    stream.callOneWay(transfer::Write, 1, endRecord());
    EXPECT_FALSE(session.call(transfer::Close).ok());
}

// The stick would otherwise wait out its own time-out, holding part of the file.
TEST_F(Transfer, ASourceThatFailsToReadIsToldToTheStickAtOnce)
{
    writeFile(base + "/source", noise(3 * kChunkSize));
    host.userChooses({base + "/source"});
    const FailingDisk disk(FailingDisk::Call::Read, base + "/source");
    try {
        host.run("transfer-import", {{"to", root}});
        ADD_FAILURE() << "the transfer was taken for whole";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString(error.what()).contains("broke off the stream")) << error.what();
    }
    EXPECT_EQ(treeOf(root), Tree());
}

TEST_F(Transfer, AFileThatCannotBeOpenedIsPassedOverAndFailsTheClose)
{
    writeFile(base + "/here", "x");
    host.userChooses({base + "/gone", base + "/here"});
    EXPECT_THROW(host.run("transfer-import", {{"to", root}}), std::runtime_error);
    EXPECT_EQ(treeOf(root), (Tree{{"/here", "x"}}));
}

TEST_F(Transfer, DroppingTheProviderEndsTheWaitForTheUser)
{
    EXPECT_TRUE(chooseWhile([this] { host.transferProvider.reset(); }).contains("error"));
}

TEST_F(Transfer, TheEndOfTheSessionEndsTheWaitForTheUser)
{
    const auto pullTheStick = [this] {
        host.session.binder->close(); // returns only once the call that waits has
        host.session.stick.pull();
    };
    EXPECT_TRUE(chooseWhile(pullTheStick).contains("error"));
}

TEST_F(Sender, RunsNoFurtherAheadOfTheDeviceThanItsWindowAndStopsAtARefusal)
{
    constexpr qsizetype kWindow = TransferSender::kMaxUnansweredChunks;
    writeFile(folder + "/large", noise(2 * kWindow * kChunkSize));
    const auto sender = start({folder + "/large"});

    EXPECT_TRUE(waitForChunks(kWindow));
    EXPECT_FALSE(waitForChunks(kWindow + 1, 100ms));
    answer(1, true);
    EXPECT_TRUE(waitForChunks(kWindow + 1));

    answer(2, false);
    EXPECT_TRUE(waitUntil([&] { return log.contains("did not take a chunk"); }));
    EXPECT_FALSE(sender->stop());
    EXPECT_EQ(chunks.size(), kWindow + 1);
}

TEST_F(Sender, CanBeStoppedWhileTheDeviceIsSilent)
{
    writeFile(folder + "/large", noise(2 * TransferSender::kMaxUnansweredChunks * kChunkSize));
    const auto sender = start({folder + "/large"});
    ASSERT_TRUE(waitForChunks(TransferSender::kMaxUnansweredChunks));

    EXPECT_FALSE(sender->stop()) << "the stream has not gone out whole";
    EXPECT_EQ(chunks.size(), TransferSender::kMaxUnansweredChunks);
}

TEST_F(Sender, IsDoneOnlyWhenTheDeviceHasTakenTheEndRecord)
{
    writeFile(folder + "/small", "abc");
    const auto stopped = start({folder + "/small"});
    ASSERT_TRUE(waitForChunks(1));
    EXPECT_FALSE(stopped->stop()) << "its one chunk is unanswered";

    // A device may close as soon as the last chunk is there, before its answer is read.
    const auto finished = start({folder + "/small"});
    ASSERT_TRUE(waitForChunks(2));
    auto finishing = std::async(std::launch::async, [&] { return finished->finish(); });
    EXPECT_EQ(finishing.wait_for(100ms), std::future_status::timeout);
    answer(2, true);
    EXPECT_TRUE(finishing.get());
}

// The device is told at once, and gets no record that would end the file or the stream.
TEST_F(Sender, ASourceThatFailsToReadOrChangesBreaksTheStreamOffAtOnce)
{
    struct Fault {
        const char* name;
        std::function<std::shared_ptr<void>(const QString& source)> during;
    };
    const Fault faults[] = {
        {"a read error",
         [](const QString& source) {
             return std::make_shared<FailingDisk>(FailingDisk::Call::Read, source);
         }},
        {"cut short",
         [](const QString& source) {
             QFile(source).resize(1000);
             return nullptr;
         }},
        {"replaced",
         [](const QString& source) {
             QFile::remove(source);
             writeFile(source, noise(3 * kChunkSize));
             return nullptr;
         }},
        {"changed in place",
         [](const QString& source) {
             QFile file(source);
             file.open(QIODevice::ReadWrite);
             file.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime);
             return nullptr;
         }},
    };
    for (const auto& [name, during] : faults) {
        const QString source = folder + "/source";
        writeFile(source, noise(3 * kChunkSize));
        auto sender = std::make_unique<TransferSender>(makeBinderObject<DeviceTransferStream>(binder, 7),
                                                       QStringList{source}, std::stop_token());
        const std::shared_ptr<void> fault = during(source);
        {
            const std::lock_guard lock(mutex);
            chunks.clear();
            closes = 0;
        }
        sender->start();
        EXPECT_TRUE(waitUntil([&] {
            const std::lock_guard lock(mutex);
            return closes == 1;
        })) << name;
        EXPECT_TRUE(log.contains("cannot read")) << name;
        EXPECT_FALSE(sender->stop()) << name;
        const std::lock_guard lock(mutex);
        EXPECT_LT(chunks.join().size(), 3 * kChunkSize + 4 * kRecordHeaderSize) << name;
    }
}
