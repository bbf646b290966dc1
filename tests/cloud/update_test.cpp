/*
 * Runs the update from the check to the started updater, on packages built and signed here, with
 * answers and faults set through `cloud`. The first two tests call the verifier and the extraction
 * directly; the others use a fixture that gathers tips, notices and starts. Dialogs hold up the
 * call that opened them, so timers press their buttons from inside the running event loop. Tests
 * take the gathered texts with `std::exchange`, which leaves nothing over for the next case.
 */
#include "cloud/update_dialog.h"
#include "cloud/update_flow.h"
#include "cloud/update_package.h"
#include "cloud/update_package_verifier.h"
#include "cloud_stand_in.h"
#include "core/app_signals.h"
#include "core/paths.h"
#include "core/product_settings.h"
#include "signed_package.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/confirm_dialog.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// Changes the lowest bit of one byte and keeps the length. `data` is a copy, so the caller's bytes
// stay as they were; `at` must lie inside them.
QByteArray flipped(QByteArray data, qsizetype at)
{
    data[at] = char(data[at] ^ 1);
    return data;
}

// Turns success and failure alike into a text that one comparison can check. An exception of a
// type other than `std::runtime_error` is not caught here and fails the test.
QString verdict(const QString& folder, const bytes& key)
{
    try {
        UpdatePackageVerifier(folder, key).verify();
        return "good";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(Verifier, AcceptsTheKnownPackageAndNothingButFilesAndFolders)
{
    const QJsonObject known = vectorFile("cloud.json")["update"].toObject();
    const bytes key = hexToBytes(known["public_key_der"].toString().toStdString());
    const QString folder = makeTempFolder();
    for (const QString& name : known["files"].toObject().keys())
        writeFile(folder + '/' + name, QByteArray::fromHex(known["files"][name].toString().toLatin1()));
    EXPECT_EQ(verdict(folder, key), "good");
    // The folder is still the accepted one, so this refusal can come only from the empty key.
    EXPECT_EQ(verdict(folder, {}), "Get the public key failed");

    const QString library = folder + "/bin/core.dll";
    const QString outside = makeTempFolder() + "/core.dll";
    // The link leads to the very same content, so the hash would still match: only the kind of the
    // entry can be the reason for the refusal.
    ASSERT_TRUE(QFile::rename(library, outside) && QFile::link(outside, library));
    EXPECT_EQ(verdict(folder, key), "not a regular file or folder:bin/core.dll");
    // Removing the link leaves its target alone. Opening a FIFO for reading blocks until somebody
    // writes, so the verifier has to look at the kind of an entry before it opens it.
    ASSERT_TRUE(QFile::remove(library) && mkfifo(qPrintable(library), 0600) == 0);
    EXPECT_EQ(verdict(folder, key), "not a regular file or folder:bin/core.dll");
}

TEST(Extraction, StopsAtItsLimitsAndMakesNothingExecutable)
{
    const QString package = makeTempFolder() + "/package.zip";
    // Two files of 6000 bytes and a folder make 12'000 bytes in 3 entries. The limits 11'999 and 2
    // are each one too low, while 12'000 and 3 are just enough, so both limits are inclusive.
    writeFile(package,
              zipPackage({{"a", QByteArray(6000, 'a')}, {"empty/", {}}, {"sub/b", QByteArray(6000, 'b')}}));
    EXPECT_THROW(extractPackage(package, makeTempFolder(), {.maxBytes = 11'999}), std::runtime_error);
    EXPECT_THROW(extractPackage(package, makeTempFolder(), {.maxEntries = 2}), std::runtime_error);

    const QString folder = makeTempFolder();
    extractPackage(package, folder, {.maxBytes = 12'000, .maxEntries = 3});
    EXPECT_EQ(readFile(folder + "/sub/b"), QByteArray(6000, 'b'));
    EXPECT_TRUE(QFileInfo(folder + "/empty").isDir());
    // `zipPackage` stores every entry with mode 0755, so a missing execute bit shows that the mode
    // in the archive is not taken over.
    EXPECT_FALSE(QFile::permissions(folder + "/a").testFlag(QFile::ExeOwner));
}

// Holds one flow and what it reports. The timer `user` is connected but not started: a test that
// needs its dialogs confirmed starts it, and the others must not open any that wait for an answer.
class Update : public testing::Test {
protected:
    Update()
    {
        useApplicationStyle();
        QObject::connect(&flow, &UpdateFlow::tipRequested, &flow,
                         [this](const QString& tip) { tips << tip; });
        QObject::connect(&flow, &UpdateFlow::updaterStarted, &flow, [this] { ++starts; });
        QObject::connect(&user, &QTimer::timeout, &user, [this] { confirmWhatIsOpen(); });
    }

    /// Once `user` runs, every question is answered with its confirm button.
    void confirmWhatIsOpen()
    {
        // Runs on each tick, also when no dialog is open or when its button is hidden; such a tick
        // does nothing and a later one tries again.
        QWidget* dialog = QApplication::activeModalWidget();
        auto* button = dialog ? child<QPushButton>(*dialog, "confirmButton") : nullptr;
        if (button && button->isVisible()) {
            // The text has to be read before the click, which may close the dialog.
            if (dialog->inherits("ConfirmDialog")) {
                notices << child<QLabel>(*dialog, "infoLabel")->text().simplified();
                EXPECT_EQ(clippedTexts(*dialog), QStringList());
            }
            button->click();
        }
    }

    const CloudStandIn cloud;
    // Must stay above `content`, whose initialiser uses it: members are initialised in the order
    // of their declaration.
    const QString record = makeTempFolder() + "/record";
    // The large second file keeps the archive longer than 100'000 bytes, which the case that flips
    // a byte at that position relies on.
    const PackageFiles content{{"updater.exe", recordingUpdater(record)}, {"lib/库.so", noise(200'000)}};
    UpdateFlow flow;
    QTimer user;
    QStringList tips;
    int starts = 0;
    QStringList notices; ///< of failures, in English
};

// These are the English texts, so a test that compares them sets the language to `en_US` first.
const QString kCannotDownload = "Failed to download update file. Check your network and try again";
const QString kCannotVerify = "The update could not be verified, so it was not installed";
const QString kCannotStart = "The update could not be started, so it was not installed";

TEST_F(Update, ACheckWithoutAnOfferSaysWhyUnlessItIsSilent)
{
    setInterfaceLanguage("en_US");
    const QString failed = "The update check failed. Try again later";
    // Each fault is met by a silent check and then by an open one. Exactly one tip after both
    // proves that the first said nothing and the second spoke once.
    for (const auto& [fault, tip] : {std::pair<QByteArray, QString>{"", "Latest version installed"},
                                     {"error", failed},
                                     {"garbage", failed},
                                     {"refuse", failed}}) {
        cloud.spoil("check", fault);
        // Puts something into the folder, so that its absence after the check is the work of the
        // check, whatever the fault was.
        writeFile(updateTempDir() + "/leftover", "x");
        flow.checkVersionUpdate(true);
        EXPECT_FALSE(QFile::exists(updateTempDir()));
        flow.checkVersionUpdate(false);
        EXPECT_EQ(std::exchange(tips, {}), QStringList{tip}) << fault.constData();
    }
    EXPECT_TRUE(
        cloud.requests("check")[0].startsWith("softwareName=Tarnix-Windows-desktop&versionTag=2.0.1&"));
    EXPECT_TRUE(cloud.requests("check")[0].contains("&localeLanguage=en-US&"));

    // Without the product file the tip names that file instead of giving the general failure.
    // `value(0)` yields an empty text when there is no tip, so the test then fails without reading
    // past the list.
    QFile::remove(ProductSettings::filePath());
    flow.checkVersionUpdate(false);
    EXPECT_TRUE(tips.value(0).contains("product.ini"));
}

TEST_F(Update, OffersOnlyANewerVersionThatComesWithItsPackage)
{
    setInterfaceLanguage("en_US");
    const QString url = cloud.packageUrl().toString();
    const QString latest = "Latest version installed";
    const QString failed = "The update check failed. Try again later";
    const std::tuple<QJsonValue, QJsonValue, QString> cases[] = {
        {"9.0.0", url, "Latest Version v9.0.0"},
        {"2.0.10", url, "Latest Version v2.0.10"},
        {"2.0.1", url, latest},
        {"2.0.1.0", url, latest},
        {"1.99.99", url, latest},
        {QJsonValue::Undefined, url, failed},
        {"", url, failed},
        {9, url, failed},
        {"v9.0.0", url, failed},
        {"9.0.0\n[2026-01-01 00:00:00.000] [INFO] forged", url, failed},
        {"9.0.0", QJsonValue::Undefined, failed},
        {"9.0.0", "", failed},
        {"9.0.0", "file:///etc/passwd", failed},
        {"9.0.0", "no address", failed},
    };
    QString title;
    // Hides the member of the same name on purpose of this test's needs: it notes the title and
    // rejects the offer, so no download begins.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&title] {
        if (auto* dialog = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget())) {
            title = child<QLabel>(*dialog, "titleLabel")->text();
            dialog->reject();
        }
    });
    user.start(5ms);
    for (const auto& [version, packageUrl, shown] : cases) {
        QJsonObject data{{"description", "<p>Notes</p>"}};
        // An undefined value leaves the key out of the answer, which is a different case from an
        // empty text.
        if (!version.isUndefined())
            data["versionTag"] = version;
        if (!packageUrl.isUndefined())
            data["completePackage"] = QJsonObject{{"url", packageUrl}};
        const QJsonObject answer{{"code", 0}, {"data", data}};
        cloud.spoil("check", "answer 200\n" + QJsonDocument(answer).toJson(QJsonDocument::Compact));

        const LogCapture log;
        flow.checkVersionUpdate(false);
        // An offer gives a title and no tip, any other answer a tip and no title. Joined, they
        // equal the expected text only if exactly one of them appeared.
        EXPECT_EQ(std::exchange(title, {}) + std::exchange(tips, {}).join(' '), shown)
            << qPrintable(QJsonDocument(data).toJson(QJsonDocument::Compact));
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains('\n'));
    }
}

TEST_F(Update, AWaitingCheckIgnoresASecondOneAndEndsSilentlyAtExit)
{
    cloud.spoil("check", "silent");
    // Fires once the check below waits in its event loop. The inner check has to return at once,
    // or the exit signal after it would never be sent.
    QTimer::singleShot(0, &flow, [this] {
        flow.checkVersionUpdate(false);
        emit AppSignals::instance().noticeHide();
    });
    QTimer late;
    late.setSingleShot(true);
    late.start(4s);
    flow.checkVersionUpdate(false);
    // A single-shot timer stops being active when it fires, so this shows that the check returned
    // before the 4 s were over.
    EXPECT_TRUE(late.isActive());
    EXPECT_TRUE(tips.isEmpty());
}

// Feeds the flow one broken package after another and looks for the logged reason, the notice and
// the absence of traces. The good package at the end must start its updater, which shows that the
// refusals above come from the changes made to it.
TEST_F(Update, ABadPackageStartsNothingAndLeavesNothing)
{
    const PackageFiles good = signPackage(content);
    // Changes a copy after signing, so the list and the signature remain those of the good package
    // and no longer fit the files.
    const auto with = [&good](const QString& name, const QByteArray& data, const QStringList& links = {}) {
        PackageFiles files = good;
        files[name] = data;
        return zipPackage(files, links);
    };
    const auto without = [&good](const QString& name) {
        PackageFiles files = good;
        files.remove(name);
        return zipPackage(files);
    };
    // Lies outside the update folder. No case may create it, neither by `..` nor by an absolute
    // name.
    const QString escaped = dataRootDir() + "/escaped";
    // The space added to `file_list.json` leaves the digests the same but not the signed bytes.
    // The package signed with the feedback scalar is whole, only its key is the wrong one. The
    // three without a usable updater are signed correctly, so they pass the verification and fail
    // at the start.
    const std::pair<QByteArray, QString> cases[] = {
        {with("lib/库.so", "changed"), "hash not equal"},
        {with("extra.so", "x"), "data not has hash:extra.so"},
        {with(".hidden/a", "x"), "data not has hash:.hidden/a"},
        {with("a\n[2026-01-01 00:00:00.000] [INFO] forged", "x"), "data not has hash:a\\n[2026-01-01"},
        {with("lib/signature.bin", "x"), "data not has hash:lib/signature.bin"},
        {with("lib/file_list.json/a", "x"), "data not has hash:lib/file_list.json/a"},
        {without("lib/库.so"), "There are unverified files"},
        {without("signature.bin"), "Failed to open signature file"},
        {with("file_list.json", good["file_list.json"] + ' '), "Signature verification failed:"},
        {zipPackage(signPackage(content, feedbackScalar())), "Signature verification failed:"},
        {with("lib/../../escaped", "x"), "unsafe entry"},
        {with(escaped, "x"), "unsafe entry"},
        {with("lib", "..", {"lib"}), "unsafe entry"},
        {"no archive", "Failed to open zip file for unzip:"},
        {zipPackage(signPackage({{"a", "no updater"}})), "failed to start the updater"},
        {zipPackage(signPackage({{"updater.exe/a", "a folder"}})), "failed to start the updater"},
        {zipPackage(signPackage({{"updater.exe", "no program"}})), "failed to start the updater"},
        {zipPackage(good).chopped(10), "extract ZIP failed:"},
        {flipped(zipPackage(good), 100'000), "extract ZIP failed:"},
    };

    setInterfaceLanguage("en_US");
    user.start(5ms);
    for (const auto& [package, reason] : cases) {
        SCOPED_TRACE(qPrintable(reason));
        const LogCapture log;
        cloud.offer(package);
        flow.checkVersionUpdate(true);
        EXPECT_TRUE(log.contains(reason));
        EXPECT_FALSE(log.contains("\n")) << "a name in the package forges a line of the log";
        // An archive that breaks during extraction must not also be logged as complete.
        EXPECT_FALSE(log.contains("extract ZIP Complete") && reason.startsWith("extract"));
        // Only a package that got as far as the start is announced as not started; every other
        // reason gives the notice about verification.
        const bool verified = reason == QString("failed to start the updater");
        EXPECT_EQ(std::exchange(notices, {}), QStringList{verified ? kCannotStart : kCannotVerify});
        EXPECT_EQ(starts, 0);
        EXPECT_FALSE(QFile::exists(updateTempDir()) || QFile::exists(escaped) || QFile::exists(record));
    }

    cloud.offer(zipPackage(good));
    // The same content also has to succeed through this variant of the download.
    cloud.spoil("download", "unsized");
    flow.checkVersionUpdate(true);
    EXPECT_EQ(starts, 1);
    // The updater is a process of its own and may write its record after the flow has returned,
    // hence the wait.
    EXPECT_TRUE(waitUntil([this] { return QFile::exists(record); }));
}

TEST_F(Update, ADownloadThatFailsOrStandsStillShowsTheNotice)
{
    // The package is unsigned, which does not matter here: no case gets as far as the
    // verification.
    cloud.offer(zipPackage(content));
    setInterfaceLanguage("en_US");
    user.start(5ms);
    // Besides a stalled and a failing transfer, an empty address and one of a local file have to
    // end in the same notice.
    for (const auto& [fault, url] : {std::pair<QByteArray, QUrl>{"stall", cloud.packageUrl()},
                                     {"error", cloud.packageUrl()},
                                     {"", QUrl()},
                                     {"", QUrl::fromLocalFile(cloud.path("package.zip"))}}) {
        cloud.spoil("download", fault);
        // The short limit serves the stalled case, where nothing but the dialog itself can end
        // `exec()`.
        UpdateDialog dialog(nullptr, 300ms);
        dialog.setDownloadUrl(url);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(std::exchange(notices, {}), QStringList{kCannotDownload})
            << fault.constData() << qPrintable(url.toString());
    }
}

TEST_F(Update, TheDialogFitsItsTextsAndAnExitEndsItsDownload)
{
    cloud.offer(zipPackage(content));
    for (const char* language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        for (const bool stalls : {false, true}) {
            cloud.spoil("download", stalls ? "stall" : "");
            UpdateDialog dialog;
            dialog.setVersionTag("99999.99999.99999.99999"); // the longest that reads as a version
            dialog.setDescriptionHtml(
                "<p><b>Faster start</b>, and <i>fewer</i> dropped frames</p><ul><li>修复已知问题</li>"
                "<li>See <a href='https://example.com/notes'>the notes</a></li></ul>");
            dialog.setDownloadUrl(cloud.packageUrl());
            // `show()` returns at once, unlike `exec()`, so the test can go on to inspect and
            // click.
            dialog.show();
            EXPECT_EQ(clippedTexts(dialog), QStringList());

            auto* confirm = child<QPushButton>(dialog, "confirmButton");
            confirm->click();
            // A stalled round waits until part of the package is on disk, the other until the
            // confirm button is visible. The exit signal thus meets the dialog in two different
            // states.
            ASSERT_TRUE(waitUntil([&] {
                return stalls ? QFileInfo(updateTempDir() + "/update_package.zip").size() > 0
                              : confirm->isVisible();
            }));
            EXPECT_EQ(clippedTexts(dialog), QStringList());
            emit AppSignals::instance().noticeHide();
            EXPECT_FALSE(dialog.isVisible());
            // Ending the download through the exit must not bring up a failure notice either.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
    // Checked after all four rounds, so the partial files of the stalled ones must be gone too.
    EXPECT_TRUE(QDir(updateTempDir()).isEmpty());
}

} // namespace
