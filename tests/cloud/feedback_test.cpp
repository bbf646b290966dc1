#include "archive_reader.h"
#include "cloud/feedback_dialog.h"
#include "cloud/frm_feedback.h"
#include "cloud/picture_add_box_widget.h"
#include "cloud/picture_widget.h"
#include "cloud/uplod_log_work.h"
#include "cloud_stand_in.h"
#include "core/paths.h"
#include "core/product_settings.h"
#include "support/session/running_session.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/nm_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

namespace {

// Workers made by startWorker share this one path. It lies in the log folder and ends in .zip, so
// leftoverArchives() sees an archive that was not removed.
QString deviceZipPath()
{
    return logDir() + "/upload_device.zip";
}

QStringList leftoverArchives()
{
    return QDir(logDir()).entryList({"*.zip"}, QDir::Files);
}

std::unique_ptr<UplodLogWork> startWorker(bool includeLogs, const QList<FeedbackPicture>& pictures = {},
                                          const QList<DeviceLogSource>& devices = {})
{
    // The report holds nothing but its type, so a test can tell exactly which keys the worker
    // itself adds. The thread is started here and the caller gets it back while it may still be
    // running.
    auto worker = std::make_unique<UplodLogWork>(QJsonObject{{"type", "ISSUE"}}, includeLogs, devices,
                                                 pictures, deviceZipPath());
    worker->start();
    return worker;
}

bool succeeds(const std::unique_ptr<UplodLogWork>& worker)
{
    // The result is read only after the thread has ended.
    worker->wait();
    return worker->requestState();
}

void fillIn(frmFeedback& form)
{
    // The entry at index 1 is the one that the server receives as SUGGEST.
    child<QComboBox>(form, "feedbackType")->setCurrentIndex(1);
    child<QTextEdit>(form, "feedbackEidt")->setPlainText("No sound");
    child<QLineEdit>(form, "contactEdit")->setText("zoe@example.org");
}

void submit(frmFeedback& form)
{
    child<QPushButton>(form, "subBtn")->click();
}

QString makePicture(const QString& name, const QColor& color)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(color);
    // Each call takes a new folder, so two pictures of the same name still have different paths.
    // The format is named when saving because the file name may lack an extension.
    const QString path = makeTempFolder() + '/' + name;
    picture.save(path, "png");
    return path;
}

class Feedback : public testing::Test {
protected:
    Feedback() { useApplicationStyle(); }

    ArchiveEntries uploaded() const
    {
        // The report's "file" field names the stored object, so this needs a report that was
        // posted with an archive, and gives the entries of the latest one only.
        return readFeedbackArchive(cloud.path("objects/" + cloud.lastFeedback()["file"].toString()));
    }

    const CloudStandIn cloud;
};

TEST(ArchiveReader, OpensTheKnownEntries)
{
    // The other tests trust openEntry() to show what was sent, so it is held against entries whose
    // key, encrypted form and plain content are all given.
    const QJsonObject known = vectorFile("cloud.json")["feedback"].toObject();
    const auto fromHex
        = [](const QJsonValue& text) { return QByteArray::fromHex(text.toString().toLatin1()); };
    for (const QJsonValue entry : known["entries"].toArray()) {
        EXPECT_EQ(
            openEntry(entry["name"].toString(), fromHex(entry["entry"]), fromHex(known["ephemeral_key_der"])),
            fromHex(entry["file"]));
    }
}

TEST_F(Feedback, ReachesTheServerWithLogsDeviceLogsAndPictures)
{
    setInterfaceLanguage("en_US");
    const RunningSession session;
    // The form is sent only once the stick offers its log service and has told its version, since
    // the device entries and firmwareVersion below depend on them.
    ASSERT_TRUE(waitUntil([&] {
        return session.device->persistLogService() && session.config()->isOsTransferStart()
               && !session.config()->getDeviceVersion().isEmpty();
    }));
    session.config()->setSN("SN42");
    const QString device = "device/SN42";
    const QString first = makePicture("a.b.png", Qt::red);
    const QString second = makePicture("no extension", Qt::blue);
    // The order counts, as the lists are compared whole: the client's logs, then the device's,
    // then the pictures. Entries carry a running number in place of the file name. A picture keeps
    // what follows its last dot, so "a.b.png" gives "user_0.png", and a name without a dot leaves
    // "user_1." with nothing behind it.
    const ArchiveEntries expected{
        {"client/windows/0", noise(300'007)},       {"client/windows/1", ""},
        {device + "/0", noise(70'001, 2)},          {device + "/1", "second log"},
        {"client/img/user_0.png", readFile(first)}, {"client/img/user_1.", readFile(second)},
    };
    // These names pin down the choice and order of logs: a.log comes before B.log, which a plain
    // comparison of character codes would turn round, and c.LOG is passed over because of its
    // capital suffix.
    writeFile(logDir() + "/a.log", expected[0].second);
    writeFile(logDir() + "/B.log", expected[1].second);
    writeFile(logDir() + "/c.LOG", "not taken");
    writeFile(session.stick.stateFolder() + "/logs/a", expected[2].second);
    writeFile(session.stick.stateFolder() + "/logs/b", expected[3].second);

    frmFeedback form;
    fillIn(form);
    // The emoji takes two UTF-16 units, the 500th and 501st. A plain cut at 500 would leave half
    // of it, so the whole character has to go and 499 remain.
    child<QTextEdit>(form, "feedbackEidt")->setPlainText(QString(499, u'声') + "😀 and more");
    child<QLineEdit>(form, "userNameEdit")->setText(QString(100, 'n'));
    child<PictureAddBoxWidget>(form)->addPicture(first);
    child<PictureAddBoxWidget>(form)->addPicture(second);
    submit(form);
    ASSERT_TRUE(waitUntil([&] { return form.result() == QDialog::Accepted; }));

    const QJsonObject report = cloud.lastFeedback();
    EXPECT_EQ(report.keys().join(' '),
              "appVersion bmp contact contactName description file firmwareVersion osVersion type");
    EXPECT_EQ(report["type"].toString(), "SUGGEST");
    EXPECT_EQ(report["description"].toString(), QString(499, u'声'));
    EXPECT_EQ(report["contactName"].toString(), QString(64, 'n'));
    EXPECT_EQ(report["appVersion"].toString(), "Windows Client-V2.0.1");
    // The version is cut to 30 characters in the report, as the contact name above is cut from 100
    // to 64.
    EXPECT_EQ(report["firmwareVersion"].toString(), session.config()->getDeviceVersion().left(30));
    EXPECT_EQ(uploaded(), expected);
    EXPECT_EQ(leftoverArchives(), QStringList());
}

TEST_F(Feedback, TakesNoMoreOfADevicesLogsThanAReportMayHold)
{
    const RunningSession session;
    ASSERT_TRUE(waitUntil([&] { return !session.device->persistLogService().isNull(); }));
    const QString logs = session.stick.stateFolder() + "/logs/";
    const QList<DeviceLogSource> devices{{"SN", session.device->persistLogService()}};
    // Runs a full submission and keeps only the device's entries, so that logs found in the
    // client's own folder cannot change the counts.
    const auto deviceEntries = [&] {
        EXPECT_TRUE(succeeds(startWorker(true, {}, devices)));
        ArchiveEntries entries = uploaded();
        entries.removeIf([](const auto& entry) { return !entry.first.startsWith("device/SN/"); });
        return entries;
    };

    // 300 files are more than the 256 that one device may add. The names are padded to three
    // digits, so that their alphabetical order is also their numerical one.
    for (int file = 0; file < 300; ++file)
        writeFile(logs + QString("%1").arg(file, 3, 10, QChar('0')), "line");
    EXPECT_EQ(deviceEntries().size(), 256) << "files";

    // The small files have to go, or they would turn up among the entries and spoil the count of
    // two.
    QDir(logs).removeRecursively();
    const QByteArray longLog = noise(20 * 1024 * 1024);
    writeFile(logs + "a", longLog);
    writeFile(logs + "b", longLog);
    writeFile(logs + "c", "never read");
    const ArchiveEntries entries = deviceEntries();
    ASSERT_EQ(entries.size(), 2) << "bytes";
    EXPECT_EQ(entries[0].second, longLog);
    // A device may add 32 MiB in all. The first log takes 20, so the second is cut to the 12 that
    // are left, and the third gets no entry.
    EXPECT_EQ(entries[1].second, longLog.first(12 * 1024 * 1024));
}

TEST_F(Feedback, APulledStickCostsOnlyItsOwnLogs)
{
    const RunningSession session;
    ASSERT_TRUE(waitUntil([&] { return !session.device->persistLogService().isNull(); }));
    // The list is made before the stick is pulled, so the worker starts with one source that never
    // had a service and one whose service has gone since. Neither may fail the report or keep the
    // client's own log out.
    const QList<DeviceLogSource> devices{{"none", nullptr}, {"pulled", session.device->persistLogService()}};
    session.stick.pull();
    ASSERT_TRUE(waitUntil([&] { return !session.device || !session.device->persistLogService(); }));

    writeFile(logDir() + "/log.log", "ours");
    EXPECT_TRUE(succeeds(startWorker(true, {}, devices)));
    EXPECT_EQ(uploaded(), (ArchiveEntries{{"client/windows/0", "ours"}}));
}

TEST_F(Feedback, NamesADevicesEntriesByItsSerialSoThatNoSerialMakesAPath)
{
    const RunningSession session;
    ASSERT_TRUE(waitUntil([&] { return !session.device->persistLogService().isNull(); }));
    writeFile(session.stick.stateFolder() + "/logs/a", "log");
    // Serials are percent-encoded as UTF-8 to make one folder name. A slash, a backslash, a NUL
    // and the percent sign are escaped. Dots stay as they are, except where the whole name is "."
    // or "..", which would mean a folder. Long names are cut without splitting an escape: 66 times
    // "%25" makes 198 characters and a 67th would make 201, so it is dropped whole, as is the one
    // after 198 letters.
    const std::pair<QString, QString> cases[] = {
        {"SN42", "SN42"},
        {"SN-4.2_x~", "SN-4.2_x~"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"../../../../tmp/x", "..%2F..%2F..%2F..%2Ftmp%2Fx"},
        {"/", "%2F"},
        {"a\\..\\b", "a%5C..%5Cb"},
        {QString("a") + QChar(0) + "b", "a%00b"},
        {"100%", "100%25"},
        {QString(255, '%'), QString("%25").repeated(66)},
        {QString(198, 'a') + '%', QString(198, 'a')},
        {"序列", "%E5%BA%8F%E5%88%97"},
        {"", ""},
    };
    for (const auto& [serial, folder] : cases) {
        EXPECT_TRUE(succeeds(startWorker(true, {}, {{serial, session.device->persistLogService()}})));
        const ArchiveEntries expected{{"device/" + folder + "/0", "log"}};
        // The whole archive is compared, so a stray log in the client's folder would fail this
        // too.
        EXPECT_EQ(uploaded(), folder.isEmpty() ? ArchiveEntries() : expected) << qPrintable(serial);
    }
}

TEST_F(Feedback, NamesTheLogsOfAStickWithoutAPrintedSerialByTheOneItGivesOverUsb)
{
    const RunningSession session;
    ASSERT_TRUE(waitUntil(
        [&] { return session.device->persistLogService() && session.config()->isOsTransferStart(); }));
    session.config()->setSN("");
    writeFile(session.stick.stateFolder() + "/logs/a", "log");

    frmFeedback form;
    fillIn(form);
    submit(form);
    ASSERT_TRUE(waitUntil([&] { return form.result() == QDialog::Accepted; }));
    // The serial from USB goes through the same encoding as a printed one, so the expected folder
    // name has to be encoded as well.
    const QString folder = QUrl::toPercentEncoding(session.device->serialNumber());
    EXPECT_EQ(uploaded(), (ArchiveEntries{{"device/" + folder + "/0", "log"}}));
}

TEST_F(Feedback, SendsOnlyWhatWasChosenAndIsPostedEvenWhenTheUploadFails)
{
    writeFile(logDir() + "/log.log", "private");
    const auto bare = startWorker(false);
    EXPECT_TRUE(succeeds(bare));
    EXPECT_FALSE(bare->attachmentsLeftOut());
    // With neither logs nor pictures there is nothing to upload, so not even an upload token is
    // asked for, and the log written above stays on the machine.
    EXPECT_TRUE(cloud.requests("token").isEmpty());
    const auto withPicture = startWorker(false, {{"/home/zoe.x/empty.png", {}}});
    EXPECT_TRUE(succeeds(withPicture));
    EXPECT_FALSE(withPicture->attachmentsLeftOut());
    // The entry shows nothing of the user's path. The log is missing as well, because only the
    // picture was chosen.
    EXPECT_EQ(uploaded(), (ArchiveEntries{{"client/img/user_0.png", ""}}));

    // When the token or the upload fails, the report is still posted, but without "file". The
    // worker then counts as successful, and attachmentsLeftOut() is the only sign of the loss.
    for (const auto& [step, fault] :
         {std::pair{"upload", "error"}, {"token", "refuse"}, {"token", "garbage"}}) {
        cloud.spoil(step, fault);
        const auto worker = startWorker(true);
        EXPECT_TRUE(succeeds(worker));
        EXPECT_TRUE(worker->attachmentsLeftOut()) << step << ' ' << fault;
        EXPECT_EQ(cloud.lastFeedback().keys(), QStringList{"type"}) << step << ' ' << fault;
        EXPECT_EQ(leftoverArchives(), QStringList());
    }
}

TEST_F(Feedback, IsSubmittedOnlyWhenTheServerSaysSo)
{
    const QByteArray forged = "\n[2026-01-01 00:00:00.000] [INFO] feedback success: forged";
    // After "answer", the first line gives the status and the rest is the body. A submission
    // counts only with status 200 and a JSON object whose code is the number 0: the string "0", a
    // missing code, an array around the object and a status of 500 are all turned down. So is a
    // body of more than 20 MiB, although its code is 0.
    const std::pair<QByteArray, bool> replies[] = {
        {"", true},
        {"unsized", true},
        {"answer 200\n{\"code\":0,\"data\":null}", true},
        {"answer 200\n{\"code\":1}", false},
        {"answer 200\n{\"code\":\"0\"}", false},
        {"answer 200\n{\"data\":{}}", false},
        {"answer 200\n[{\"code\":0}]", false},
        {"answer 200\n<html><body>Thank you</body></html>", false},
        {"answer 200\n", false},
        {"answer 500\n{\"code\":0}", false},
        {"answer 200\n{\"code\":0,\"pad\":\"" + QByteArray(20 << 20, ' ') + "\"}", false},
        {"answer 200\n{\"code\":7,\"message\":\"" + forged.toPercentEncoding() + "\"}" + forged, false},
    };
    for (const auto& [reply, submitted] : replies) {
        // Only the first 40 bytes name the case, so a failure does not print the 20 MiB reply.
        const QString name = QString(reply.left(40)).simplified();
        cloud.spoil("feedback", reply);
        const LogCapture log;
        const auto worker = startWorker(false);
        EXPECT_EQ(succeeds(worker), submitted) << qPrintable(name);
        // Whatever the log quotes from a reply has to stay on one line and below 1000 characters,
        // or a server could write lines that look like the program's own.
        for (const QString& line : log.lines())
            EXPECT_TRUE(!line.contains('\n') && line.size() < 1000) << qPrintable(name);
    }
}

TEST_F(Feedback, AnArchiveThatLacksItsLastBytesIsNotSent)
{
    writeFile(logDir() + "/log.log", noise(100'000));
    ASSERT_TRUE(succeeds(startWorker(true)));
    // The size of an archive that went through tells where to stop the next ones. The log is
    // noise, so compression hardly shrinks it.
    const qint64 size = QFileInfo(cloud.path("objects/" + cloud.lastFeedback()["file"].toString())).size();

    // By default this signal ends the process when a file outgrows the limit. Once it is ignored,
    // the write fails with an error that the worker can report.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t room : {size - 10, size / 2}) {
        const rlimit fullDisk{room, room};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fullDisk), 0);
        const auto worker = startWorker(true);
        EXPECT_FALSE(succeeds(worker));
        EXPECT_EQ(worker->responseBuffer(), "io error");
        EXPECT_EQ(leftoverArchives(), QStringList());
    }
    // The one request of each kind comes from the first, complete run. Unlike a failed upload, a
    // failed archive stops the report as well.
    EXPECT_EQ(cloud.requests("upload").size(), 1);
    EXPECT_EQ(cloud.requests("feedback").size(), 1);
}

TEST_F(Feedback, ACancelledUploadEndsAtOnceAndSparesTheNextSubmission)
{
    writeFile(logDir() + "/log.log", "text");
    cloud.spoil("upload", "silent");
    const auto first = startWorker(true);
    // Once the request has arrived, the first worker is known to be in the middle of its upload,
    // and the second is bound to find it busy.
    ASSERT_TRUE(waitUntil([this] { return !cloud.requests("upload").isEmpty(); }));
    const auto second = startWorker(true);
    EXPECT_FALSE(second->wait(200));

    // The fault is mended before the first worker is stopped, as the second may start its own
    // upload right after that.
    cloud.spoil("upload", "");
    first->requestInterruption();
    ASSERT_TRUE(first->wait(15'000));
    EXPECT_EQ(first->responseBuffer(), "feedback submit canceled");
    EXPECT_TRUE(succeeds(second));
    EXPECT_EQ(uploaded(), (ArchiveEntries{{"client/windows/0", "text"}}));
    // The one report is the second worker's. The cancelled one posted none.
    EXPECT_EQ(cloud.requests("feedback").size(), 1);
}

TEST_F(Feedback, MemoryStaysFlatOnALargeLog)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer keeps freed memory";
#endif
    constexpr int kLogMiB = 32;
    const auto peakMiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss >> 10;
    };
    ASSERT_TRUE(succeeds(startWorker(true))); // loads what any upload needs
    QFile log(logDir() + "/log.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The log is written from one block of 1 MiB, since building all of it in memory would raise
    // the peak before the measurement and hide a worker that does the same.
    const QByteArray mebibyte = noise(1 << 20);
    for (int count = 0; count < kLogMiB; ++count)
        log.write(mebibyte);
    log.close();

    const long before = peakMiB();
    ASSERT_TRUE(succeeds(startWorker(true)));
    // The run may add less than 8 MiB for a log of 32 MiB, so the log cannot have been held in
    // memory whole. The size check below proves that all of it was sent.
    EXPECT_LT(peakMiB() - before, kLogMiB / 4);
    EXPECT_GT(QFileInfo(cloud.path("objects/" + cloud.lastFeedback()["file"].toString())).size(),
              kLogMiB << 20);
}

// Runs each form test once per interface language, as a text that fits its widget in one language
// may be clipped in another.
class FeedbackForm : public Feedback, public testing::WithParamInterface<const char*> {
protected:
    FeedbackForm() { setInterfaceLanguage(GetParam()); }

    /// Submits, and gives the text of the notice that this brings up.
    static QString refusal(frmFeedback& form)
    {
        QString text;
        // The handler has to be in place before the click, because a modal notice holds up
        // submit() until it is accepted. By the time submit() returns, the text is filled in.
        onModal<NmDialog>([&text](NmDialog& notice) {
            EXPECT_EQ(clippedTexts(notice), QStringList());
            text = child<QLabel>(notice, "textLabel")->text();
            notice.accept();
        });
        submit(form);
        return text;
    }

    const SessionHost host;
};

TEST_P(FeedbackForm, MarksEmptyFieldsUntilTheyAreEditedAndNamesAMissingSetting)
{
    frmFeedback form;
    form.show();
    // Counts the error marks on show. isVisible() is false for children of a hidden form, so the
    // form has to be shown first.
    const auto marks = [&form] {
        return std::ranges::count_if(QStringList{"feedbackTypeError", "infoError", "contactError"},
                                     [&form](const QString& name) { return child(form, name)->isVisible(); });
    };
    EXPECT_EQ(clippedTexts(form), QStringList());
    EXPECT_EQ(marks(), 0);
    refusal(form);
    EXPECT_EQ(clippedTexts(form), QStringList());
    EXPECT_EQ(marks(), 3);
    fillIn(form);
    EXPECT_EQ(marks(), 0);

    // The fields are filled in by now, so the missing settings file is the only reason left for a
    // refusal.
    QFile::remove(ProductSettings::filePath());
    EXPECT_TRUE(refusal(form).contains("product.ini"));
}

TEST_P(FeedbackForm, KeepsItsFieldsAfterAFailureForAnotherTry)
{
    // A refusal whose text would forge a line of success in the log.
    cloud.spoil("feedback", "answer 200\n{\"code\":1}\n[2026-01-01 00:00:00.000] [INFO] feedback success:");
    const LogCapture log;
    frmFeedback form;
    fillIn(form);
    child<PictureAddBoxWidget>(form)->addPicture(makePicture("a.png", Qt::darkCyan));
    child<PictureAddBoxWidget>(form)->addPicture(makePicture("b.png", Qt::darkYellow));
    // The prompt about the failure is answered by this handler, and its button leads back to the
    // page with the fields.
    onModal<FeedbackDialog>([&form](FeedbackDialog& prompt) {
        EXPECT_EQ(clippedTexts(prompt) + clippedTexts(form), QStringList());
        child<QPushButton>(prompt, "backBtn")->click();
    });
    submit(form);
    ASSERT_TRUE(waitUntil([&] { return child(form, "infoPage")->isVisible(); }));
    EXPECT_EQ(clippedTexts(form), QStringList());
    EXPECT_FALSE(std::ranges::any_of(
        log.lines(), [](const QString& line) { return line.startsWith("feedback success"); }));
    // The reply's line break has to appear in the log as a backslash and an "n", which keeps the
    // forged text inside the one line that reports the failure.
    EXPECT_EQ(log.lines().filter("feedback failed:").filter("\\n[2026").size(), 1);

    cloud.spoil("feedback", "");
    // Nothing is filled in again, so the description and the two pictures that arrive are those
    // kept from the first try.
    submit(form);
    ASSERT_TRUE(waitUntil([&] { return form.result() == QDialog::Accepted; }));
    EXPECT_EQ(cloud.lastFeedback()["description"].toString(), "No sound");
    EXPECT_EQ(uploaded().size(), 2);
    EXPECT_EQ(form.outcome(), FeedbackDialog::Outcome::Submitted);
    FeedbackDialog thanks(true, nullptr);
    thanks.show();
    EXPECT_EQ(clippedTexts(thanks), QStringList());
}

TEST_P(FeedbackForm, SaysThatTheReportWentWithoutItsPicturesWhenTheyCouldNotBeUploaded)
{
    cloud.spoil("upload", "error");
    frmFeedback form;
    fillIn(form);
    child<PictureAddBoxWidget>(form)->addPicture(makePicture("a.png", Qt::darkCyan));
    submit(form);
    ASSERT_TRUE(waitUntil([&] { return form.result() == QDialog::Accepted; }));
    // The form is accepted just as after a full success. Only the outcome tells that the pictures
    // did not go along.
    ASSERT_EQ(form.outcome(), FeedbackDialog::Outcome::SubmittedWithoutAttachments);

    FeedbackDialog prompt(form.outcome(), nullptr);
    prompt.show();
    EXPECT_EQ(clippedTexts(prompt), QStringList());
    EXPECT_EQ(child<QLabel>(prompt, "resultLabel")->text(), QString(GetParam()) == "en_US"
                                                                ? "Submitted without logs and pictures"
                                                                : "已提交，但未附日志和图片");
}

// The language becomes the last part of the test's name. GoogleTest allows only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(, FeedbackForm, testing::Values("zh_CN", "en_US"),
                         [](const auto& test) { return test.param; });

TEST(FeedbackPictures, HoldFourReadableFilesEachOnce)
{
    PictureAddBoxWidget row;
    row.show();
    const auto* addButton = child<QToolButton>(row);
    EXPECT_FALSE(row.addPicture("/missing.png"));
    QStringList paths;
    // Five different files are offered, and the first one again after each. The repeats are
    // refused and so is the fifth file, which leaves the first four in order.
    for (int count = 0; count < 5; ++count) {
        paths << makePicture("a.png", Qt::red);
        row.addPicture(paths.last());
        row.addPicture(paths.first());
    }
    EXPECT_EQ(row.picturePaths(), paths.first(4));
    EXPECT_FALSE(addButton->isVisible());

    child<QPushButton>(*row.pictureWidgets()[0])->click();
    EXPECT_TRUE(addButton->isVisible());
    EXPECT_EQ(addButton->text(), "3/4");
    row.addPicture(paths[0]);
    // A picture that was removed may be added again, and it goes to the end of the row, not back
    // to its old place.
    EXPECT_EQ(row.picturePaths(), paths.mid(1, 3) << paths[0]);
}

} // namespace
