/*
 * Opens the chat and the QR scanner as real widgets and checks the notice that each shows when its
 * module cannot be used. Both checks switch the interface language while the widget is open and
 * compare the label with the caller's text at the same index, then look for clipped texts. Each
 * ends by leaving the widget in the ordinary way: the chat by a safe close, the scanner by its
 * back button, after which the key is typed by hand.
 */
#include "features_without_modules.h"

#include "agent/chat_widget.h"
#include "support/camera/fake_cameras.h"
#include "support/log_capture.h"
#include "support/widgets/widget_checks.h"
#include "ui/device_setup/dialog_auth_prompts.h"
#include "ui/device_setup/init_seed_widget.h"
#include "ui/device_setup/scan_qr_widget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kPortWithoutGateway = 1;
// The callers' texts are indexed in step with this list and without a bounds check, so they need
// one entry per language, Chinese first.
const QStringList kLanguages{"zh_CN", "en_US"};

} // namespace

void expectChatSays(const QStringList& texts)
{
    useApplicationStyle();
    // Set before the chat is made, so the first round sees the label as it was created and the
    // second sees it translated in place.
    setInterfaceLanguage(kLanguages[0]);
    // Capturing starts before the chat exists, so that the count at the end includes its first
    // attempt to use the module.
    const LogCapture log;
    TarnVaneChatWidget chat;
    chat.setGeometry(100, 100, 350, 600);
    ASSERT_TRUE(showAndActivate(chat));
    chat.onGatewayUiReady(kPortWithoutGateway, "key");

    // Looked up once: the same label must survive the change of language, not be replaced by
    // another.
    const auto* placeholder = child<QLabel>(chat, "tarnVaneGatewayPlaceholder");
    for (int language = 0; language < kLanguages.size(); ++language) {
        setInterfaceLanguage(kLanguages[language]);
        EXPECT_TRUE(waitUntil([&] { return placeholder->text() == texts[language]; }))
            << qPrintable(placeholder->text());
        EXPECT_TRUE(placeholder->isVisible());
        EXPECT_TRUE(waitUntil([&] { return clippedTexts(chat).isEmpty(); }))
            << qPrintable(kLanguages[language]);
    }

    // A second page after a pause tries no other module, and the log has said it once.
    ASSERT_TRUE(waitUntil([&] { return chat.requestSafeClose(); }));
    chat.resumeGatewaySession();
    const QSignalSpy closed(&chat, &TarnVaneChatWidget::sigSafeCloseReady);
    // A close may finish at once, by returning true, or later, by the signal. The spy is made
    // before the request, since a signal sent in between would otherwise be missed.
    EXPECT_TRUE(chat.requestSafeClose() || waitUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(log.count("Cannot use tarnix_browser"), 1) << qPrintable(log.text());
}

void expectScannerSays(const QStringList& texts)
{
    useApplicationStyle();
    FakeCameras cameras;
    cameras.plugIn("Webcam");
    DialogAuthPrompts prompts;
    // Each handler is set before the step that opens its dialog: this one before askProductKey,
    // the scanner's before the click on the scan button.
    onModal<InitSeedWidget>([&](QWidget& page) {
        onModal<ScanQRWidget>([&](QWidget& scanner) {
            const auto* hint = child<QLabel>(scanner, "detectorHint");
            for (int language = 0; language < kLanguages.size(); ++language) {
                setInterfaceLanguage(kLanguages[language]);
                EXPECT_TRUE(waitUntil([&] { return hint->isVisible() && hint->text() == texts[language]; }))
                    << qPrintable(hint->text());
                EXPECT_EQ(clippedTexts(scanner), QStringList());
            }
            // The camera may go off later than the hint appears, hence the wait.
            EXPECT_TRUE(waitUntil([&] { return !cameras.opened; })) << "the camera is still on";
            EXPECT_FALSE(child<QAbstractButton>(scanner, "albumButton")->isEnabled());
            child<QAbstractButton>(scanner, "backButton")->click();
        });
        child<QAbstractButton>(page, "regScanButton")->click();
        QTest::keyClicks(child<QLineEdit>(page, "initSeedlineEdit"), "abcd01");
        child<QAbstractButton>(page, "regCompleteButton")->click();
    });

    const SeedInputResult answer = prompts.askProductKey({"SN1", {}, {}});
    EXPECT_EQ(answer.result, SeedInputResult::KeyGiven);
    // Two hexadecimal digits make a byte, in lower case too: "abcd01" becomes AB, CD, 01.
    EXPECT_EQ(toByteArray(answer.key), QByteArray("\xAB\xCD\x01"));
}
