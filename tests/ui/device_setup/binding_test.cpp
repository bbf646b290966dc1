/*
 * Binds simulated sticks through the real dialogs, by typed key, QR picture, camera and add key,
 * and checks how a refusal is worded. Each test first registers with onModal what to do in the
 * dialogs it expects, then starts the flow. startAuthFlow returns its result only when the dialogs
 * have been answered, so handlers registered after it would come too late. expectToBind holds the
 * end that the successful ways share: naming the device and checking the binding.
 */
#include "core/config_manager.h"
#include "device/security/auth_flow.h"
#include "qr_fixtures.h"
#include "support/camera/fake_cameras.h"
#include "support/desktop.h"
#include "support/security/stick_security.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/nm_dialog.h"
#include "ui/device_setup/device_name_dialog.h"
#include "ui/device_setup/dialog_auth_prompts.h"
#include "ui/device_setup/init_seed_widget.h"
#include "ui/device_setup/pin_password_dialog.h"
#include "ui/device_setup/scan_qr_widget.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Waits for the dialog to be active, because xdotool types into whichever window has the focus.
// The Return at the end has to close the dialog.
void typeInto(QWidget& dialog, const QString& text)
{
    ASSERT_TRUE(showAndActivate(dialog));
    xdotool({"type", text + '\r'});
    EXPECT_TRUE(waitUntil([&] { return dialog.isHidden(); }));
}

// The second click confirms what the scan has filled in, so the scan must be over when the first
// click returns.
void scanAndConfirm(QWidget& page)
{
    child<QAbstractButton>(page, "regScanButton")->click();
    child<QAbstractButton>(page, "regCompleteButton")->click();
}

// The code carries the key's bytes in Base64, not its hexadecimal digits. A key "4142" would
// become the bytes "AB" and then "QUI=".
QByteArray qrTextOf(const SimulatedStick& stick)
{
    return QByteArray::fromHex(productKeyOf(stick).toLatin1()).toBase64();
}

/// Runs the flow with the real dialogs, and names the stick when it asks.
void expectToBind(const SimulatedStick& stick)
{
    ConfigManager config(stick.serial());
    const auto flow
        = QSharedPointer<AuthFlow>::create(stick.open(), &config, std::make_shared<DialogAuthPrompts>());
    // Naming comes after the way of binding, so this handler can be shared by the tests, which add
    // their own before the call.
    onModal<DeviceNameDialog>([](QWidget& dialog) { typeInto(dialog, "Desk"); });

    EXPECT_TRUE(flow->startAuthFlow());
    EXPECT_TRUE(flow->isBound());
    EXPECT_EQ(config.getDeviceName(), "Desk");
}

} // namespace

TEST(BindingThroughTheDialogs, ByATypedKey)
{
    const SimulatedStick stick;
    onModal<InitSeedWidget>([&](QWidget& page) { typeInto(page, productKeyOf(stick)); });
    expectToBind(stick);
}

TEST(BindingThroughTheDialogs, ByAPictureOfTheQrCode)
{
    const SimulatedStick stick;
    // No camera is plugged in, so the key can only come from the picture.
    const FakeCameras none;
    chooseFile(qrFile(qrTextOf(stick)));
    onModal<InitSeedWidget>(scanAndConfirm);
    onModal<ScanQRWidget>([](QWidget& scanner) { child<QAbstractButton>(scanner, "albumButton")->click(); });
    expectToBind(stick);
}

TEST(BindingThroughTheDialogs, ByTheQrCodeInFrontOfACamera)
{
    const SimulatedStick stick;
    FakeCameras cameras;
    cameras.plugIn("Webcam");
    const QImage view = cameraView(qrTextOf(stick), {1920, 1080});
    onModal<InitSeedWidget>(scanAndConfirm);
    // The picture is filmed from within the handler because a camera is opened only once the
    // scanner is there.
    onModal<ScanQRWidget>([&](QWidget&) { cameras.opened->film(view); });
    expectToBind(stick);
}

TEST(BindingThroughTheDialogs, ByTheAddKeyOfAStickThatHasAnOwner)
{
    // This stick already has a password, so the flow asks for its add key in the PIN dialog
    // instead of showing the page for the product key.
    const SimulatedStick stick({{"password", "2580"}, {"addKey", "123456"}});
    onModal<PinPasswordDialog>([](QWidget& dialog) { typeInto(dialog, "123456"); });
    expectToBind(stick);
}

TEST(BindingThroughTheDialogs, SaysWhyAStickThatAsksTooMuchOfItsAddKeyCannotBeAdded)
{
    useApplicationStyle();
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        // The cost is 1 << 22 = 4194304. The key typed below is the right one, so the refusal
        // comes from the cost and not from a wrong key.
        const SimulatedStick stick({{"password", "2580"}, {"addKey", "123456"}, {"scryptN", 1 << 22}});
        ConfigManager config(stick.serial());
        const auto flow
            = QSharedPointer<AuthFlow>::create(stick.open(), &config, std::make_shared<DialogAuthPrompts>());
        onModal<PinPasswordDialog>([](QWidget& dialog) { typeInto(dialog, "123456"); });
        QString shown;
        onModal<NmDialog>([&](QDialog& notice) {
            shown = child<QLabel>(notice, "textLabel")->text();
            EXPECT_EQ(clippedTexts(notice), QStringList()) << qPrintable(language);
            // The notice has to be closed here, or the flow would keep waiting for it. Its text is
            // therefore copied before.
            notice.accept();
        });
        EXPECT_FALSE(flow->startAuthFlow());
        EXPECT_TRUE(
            shown.contains(language == "zh_CN" ? "无法在这台电脑上添加此设备" : "cannot be added here"))
            << qPrintable(shown);
    }
}
