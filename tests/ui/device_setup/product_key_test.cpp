/*
 * Drives the dialogs that ask for a product key, a password or a device name as a user would, with
 * fake cameras and real picture files. The prompts block their caller until the dialog closes, so
 * a test first registers what the user will do with onModal() or chooseFile() and only then asks.
 * ProductKey::ask() does this for the key page, and openGallery() nests the scanner and its file
 * dialog within that page. The outcome is then read from the return value of the prompt.
 */
#include "core/app_signals.h"
#include "qr_fixtures.h"
#include "support/camera/fake_cameras.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/nm_dialog.h"
#include "ui/device_setup/device_name_dialog.h"
#include "ui/device_setup/dialog_auth_prompts.h"
#include "ui/device_setup/init_seed_dialog.h"
#include "ui/device_setup/init_seed_widget.h"
#include "ui/device_setup/pattern_password_dialog.h"
#include "ui/device_setup/pin_password_dialog.h"
#include "ui/device_setup/scan_qr_widget.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace {

void click(const QWidget& dialog, const QString& button)
{
    child<QAbstractButton>(dialog, button)->click();
}

// Needs an answer for QFileDialog registered beforehand, since the scanner's album button opens
// one. The click on the page returns once the scanner has closed, so its outcome can be checked on
// the next line.
void openGallery(const QWidget& page)
{
    onModal<ScanQRWidget>([](QWidget& scanner) { click(scanner, "albumButton"); });
    click(page, "regScanButton");
}

class ProductKey : public testing::Test {
protected:
    // The parameter type of `user` tells onModal() which dialog to wait for; `user` then runs
    // while askProductKey() blocks.
    SeedInputResult ask(std::function<void(InitSeedWidget&)> user)
    {
        onModal(std::move(user));
        return prompts.askProductKey({"SN1", {}, {}});
    }

    FakeCameras cameras;
    DialogAuthPrompts prompts;
};

} // namespace

TEST_F(ProductKey, IsPastedAsHexadecimalOrElseBase64)
{
    // Hexadecimal is tried first, with white space and letter case ignored: ABCD would also be
    // valid base64, for 00 10 83, but must give AB CD. QUJD has letters beyond F, so it is read as
    // base64 and gives the three bytes of ABC. Blank text and text that is neither give an empty
    // key.
    const std::pair<QString, QByteArray> cases[] = {
        {"AB cd 01", "\xAB\xCD\x01"},
        {"ABCD", "\xAB\xCD"},
        {"\tabcd01\r\n", "\xAB\xCD\x01"},
        {"QUJD", "ABC"},
        {"  ", ""},
        {"密钥", ""},
    };
    for (const auto& [text, key] : cases) {
        qApp->clipboard()->setText(text);
        const SeedInputResult answer = ask([](QWidget& page) {
            child<QLineEdit>(page)->paste();
            click(page, "regCompleteButton");
        });
        EXPECT_EQ(toByteArray(answer.key), key) << qPrintable(text);
        EXPECT_EQ(answer.result, key.isEmpty() ? SeedInputResult::KeyEmpty : SeedInputResult::KeyGiven);
    }
}

TEST_F(ProductKey, FromAPictureFillsTheFieldAndStillNeedsConfirming)
{
    // q80B is base64 for AB CD 01, which the field shows as hexadecimal. The answer must be
    // registered before ask(), as the file dialog opens deep inside that call.
    chooseFile(qrFile("q80B"));
    const SeedInputResult answer = ask([](QWidget& page) {
        openGallery(page);
        EXPECT_EQ(child<QLineEdit>(page, "initSeedlineEdit")->text(), "ABCD01");
        QTest::keyClick(&page, Qt::Key_Escape);
    });
    // Escape discards the key although the field is already filled.
    EXPECT_EQ(answer.result, SeedInputResult::Cancelled);
    EXPECT_TRUE(answer.key.empty());
}

TEST_F(ProductKey, ReportsAFailedScanWhenThePageIsClosed)
{
    const QString broken = makeTempFolder() + "/broken.png";
    writeFile(broken, "not a picture");
    const std::pair<QString, int> cases[] = {
        {broken, SeedInputResult::ImageNotLoadable},
        {qrFile("https://example.org"), SeedInputResult::NoCodeInImage},
    };
    // The page stays open after the failed scan and keeps the reason, which Escape then returns in
    // place of Cancelled.
    for (const auto& [path, result] : cases) {
        chooseFile(path);
        const SeedInputResult answer = ask([](QWidget& page) {
            openGallery(page);
            QTest::keyClick(&page, Qt::Key_Escape);
        });
        EXPECT_EQ(answer.result, result);
    }
}

TEST_F(ProductKey, EndsWithItsScannerAndFileDialogWhenTheStickIsPulledOrTheUserExits)
{
    // Gives the scanner a camera to open, so that the check for an opened one below means
    // something.
    cameras.plugIn("Webcam");
    // Both run while page, scanner and file dialog are nested. One interruption has to end all
    // three, or ask() would not return.
    const std::function<void(QFileDialog&)> interruptions[] = {
        [this](QFileDialog&) { prompts.dismiss(); },
        [](QFileDialog&) { emit AppSignals::instance().noticeHide(); },
    };
    for (const auto& interrupt : interruptions) {
        onModal(interrupt);
        EXPECT_EQ(ask(openGallery).result, SeedInputResult::Cancelled);
        EXPECT_FALSE(cameras.opened);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(AuthDialogs, EndAsCancelledWhenDismissed)
{
    // One object serves all three prompts, so a dismissal must end the dialog that is up without
    // affecting those asked for later. showNotice() has no result: what counts is that it returns.
    DialogAuthPrompts prompts;
    const auto dismiss = [&](QDialog&) { prompts.dismiss(); };
    onModal<PinPasswordDialog>(dismiss);
    EXPECT_FALSE(prompts.askAddKey(true));
    onModal<DeviceNameDialog>(dismiss);
    EXPECT_FALSE(prompts.askDeviceName("Tarnix"));
    onModal<NmDialog>(dismiss);
    prompts.showNotice("title", "text");
}

TEST(DeviceName, IsTakenAsTypedOrElseTheDefault)
{
    // An empty name gives way to the default, but a single space counts as typed, and a leading
    // space is kept.
    for (const QString typed : {"", " ", " My stick"}) {
        onModal<DeviceNameDialog>([&](QWidget& dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog), typed);
            click(dialog, "regCompleteButton");
        });
        EXPECT_EQ(DialogAuthPrompts().askDeviceName("Tarnix"), typed.isEmpty() ? "Tarnix" : typed);
    }
}

TEST(InitSeedDialog, FillsItsFieldFromAPictureAndDecodesOnlyHexadecimal)
{
    InitSeedDialog dialog;
    dialog.show();
    auto* field = child<QLineEdit>(dialog);
    const auto open = [&](const QString& path) {
        chooseFile(path);
        click(dialog, "regScanButton");
    };

    open(qrFile("q80B"));
    EXPECT_TRUE(waitUntil([&] { return field->text() == "ABCD01"; }));
    // Cancelling keeps the key found before, whereas a picture without a key empties the field.
    open({});
    EXPECT_EQ(field->text(), "ABCD01");
    open(qrFile("not a key"));
    EXPECT_TRUE(waitUntil([&] { return field->text().isEmpty(); }));

    // Characters that are not hexadecimal digits are dropped: AB-x cd becomes ABcd, which is two
    // bytes.
    field->setText("AB-x cd");
    click(dialog, "regCompleteButton");
    EXPECT_EQ(toByteArray(dialog.key()), "\xAB\xCD");
}

TEST(AuthDialogs, FitTheirTextsInBothLanguages)
{
    useApplicationStyle();
    const FakeCameras none;
    // Takes temporaries, which live until the call ends. The throttle time lies an hour ahead, so
    // it cannot run out while the texts are measured.
    const auto check = [](QWidget&& dialog) {
        dialog.show();
        if (auto* password = qobject_cast<PasswordDialog*>(&dialog))
            password->setThrottle(QDateTime::currentSecsSinceEpoch() + 3600);
        EXPECT_EQ(clippedTexts(dialog).join('\n'), "");
    };
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        check(InitSeedWidget());
        check(InitSeedDialog());
        check(ScanQRWidget());
        check(DeviceNameDialog("Tarnix"));
        check(PatternPasswordDialog());
        for (const int mode :
             {PinPasswordDialog::Pin, PinPasswordDialog::Password, PinPasswordDialog::AddKey})
            check(PinPasswordDialog(nullptr, mode));
    }
}
