/*
 * Presses the buttons of the device window and checks what reaches the device, the settings, the
 * disk and the screen. Requests to the device are seen as signals of the window or as entries in
 * `keys`, and choices of the user as values in `config`, both of which come with the base fixture.
 * Questions that leave the test running are answered afterwards with answer() or pick(); those
 * that block get an onModal() handler before the call that opens them. The last test needs no
 * device window and checks the question about closing by itself.
 */
#include "core/app_signals.h"
#include "core/paths.h"
#include "core/product_settings.h"
#include "support/desktop.h"
#include "ui/common/nav_bar.h"
#include "ui/common/shared_icon_style.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_tool_tip.h"
#include "ui/device_window/dismiss_dialog.h"
#include "ui/device_window/os_confirm_dialog.h"
#include "ui/device_window/window_fixture.h"

#include <QAbstractButton>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <future>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// The kernel makes up the contents of this folder, so no file can be created in it, whatever
// rights the tests run with.
constexpr char kReadOnlyFolder[] = "/proc";

class Controls : public WindowFixture {
protected:
    Controls()
    {
        window->showVideoPage();
        window->showWindow();
    }

    // Needs a question on screen that has a button of this name.
    static void answer(const char* buttonName)
    {
        answeringWindow()->findChild<QAbstractButton*>(buttonName)->click();
    }

    // Answers a file dialog that is already open. accept() is protected in QFileDialog but public
    // in QDialog, hence the cast.
    static void pick(const QString& path)
    {
        auto* chooser = openDialog<QFileDialog>();
        ASSERT_TRUE(chooser);
        chooser->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        static_cast<QDialog*>(chooser)->accept();
    }
};

TEST_F(Controls, ShowTheNameAsPlainTextOfTenCharactersAtMost)
{
    const QLabel* label = child<QLabel>("nameLabel");
    config.setDeviceName("0123456789");
    EXPECT_EQ(label->text(), "0123456789");
    // Nine plain characters and the emoji make ten, so only the X is cut. The emoji takes two
    // UTF-16 units but must count as one and not be split. The markup has to stay visible as text,
    // and the title keeps the full name.
    config.setDeviceName("<b>456789😀X");
    setInterfaceLanguage("en_US");
    EXPECT_EQ(label->text(), "<b>456789😀...");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->windowTitle(), "<b>456789😀X");
}

TEST_F(Controls, EachHasAPictureAndATooltip)
{
    setInterfaceLanguage("en_US");
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->property("button-type") != "function")
            continue;
        SCOPED_TRACE(qPrintable(button->objectName()));
        // Letters and spaces only, so an empty tip or one left in Chinese fails.
        EXPECT_THAT(button->toolTip().toStdString(), testing::MatchesRegex("[A-Za-z ]+"));
        // The close button must have no icon and the other function buttons must have one.
        EXPECT_EQ(button->icon().pixmap(16).isNull(), button->objectName() == "os_closeButton");
    }
}

TEST_F(Controls, DriveTheDeviceOnlyOnItsScreenPage)
{
    window->showAuthPage();
    // Blocking input and releasing it again must not enable the device's buttons while the
    // password page is up.
    config.setTarnVaneInputBlocked(true);
    config.setTarnVaneInputBlocked(false);
    press("os_back");
    EXPECT_FALSE(child("clipboardButton")->isEnabled());
    EXPECT_TRUE(child("os_closeButton")->isEnabled());

    window->showVideoPage();
    press("os_taskManager_2");
    // Exactly the two actions of this press are there, which shows that os_back sent nothing from
    // the password page.
    EXPECT_THAT(keys, ElementsAre(KeyAction{2, 1}, KeyAction{2, 2}));
    // Pointers to the getters let one loop compare each setting before and after its button is
    // pressed. The icon has to change along with the setting.
    for (const auto& [button, setting] : {std::pair("audioButton", &ConfigManager::getMuteState),
                                          {"clipboardButton", &ConfigManager::getClipboardState},
                                          {"micButton", &ConfigManager::getRecordState}}) {
        const bool before = (config.*setting)();
        const QImage icon = child<QPushButton>(button)->icon().pixmap(16).toImage();
        press(button);
        EXPECT_NE((config.*setting)(), before) << button;
        EXPECT_NE(child<QPushButton>(button)->icon().pixmap(16).toImage(), icon) << button;
    }
    EXPECT_TRUE(config.getRecordInitState());
}

TEST_F(Controls, PowerActionsNeedConfirmationOrAMinuteOfSilence)
{
    QSignalSpy shutDown(window.get(), &os_form::triggerShoutDown);
    QSignalSpy reboot(window.get(), &os_form::triggerReboot);
    // The cancel button and the signal that withdraws notices both have to leave the shutdown
    // count at 0.
    press("powerButton");
    answer("osCancelButton");
    press("powerButton");
    emit AppSignals::instance().noticeHide();
    press("rebootButton");
    answer("osConfirmButton");
    EXPECT_EQ(shutDown.count(), 0);
    EXPECT_EQ(reboot.count(), 1);

    window->displayConfirmDialog(0);
    // Unanswered, the question shuts the device down after 60 ticks of its timer. With the
    // interval at 0 they pass without the real delay, and the spy still counts them.
    QSignalSpy ticks(openDialog<os_ConfirmDialog>()->findChild<QTimer*>(), &QTimer::timeout);
    openDialog<os_ConfirmDialog>()->findChild<QTimer*>()->setInterval(0);
    ASSERT_TRUE(waitUntil([&] { return shutDown.count() == 1; }));
    EXPECT_EQ(ticks.count(), 60);
}

TEST_F(Controls, AnAgentDeviceLosesTheMicrophoneOnlyAfterAQuestion)
{
    config.setIsVaneDevice(true);
    EXPECT_TRUE(child("tarnVaneChatButton")->isVisible());
    config.setRecordState(true);
    // Switching the microphone off asks first, and cancelling keeps it on. Switching it on again
    // at the end takes effect without an answer.
    press("micButton");
    answer("osCancelButton");
    EXPECT_TRUE(config.getRecordState());
    press("micButton");
    answer("osConfirmButton");
    EXPECT_FALSE(config.getRecordState());
    press("micButton");
    EXPECT_TRUE(config.getRecordState());
}

TEST_F(Controls, ClosingAsksUntilToldNotTo)
{
    QSignalSpy sessionEnded(window.get(), &os_form::signalFormClose);
    config.setosCloseType(false);
    press("os_closeButton");
    // Choosing to close and not to be asked again must leave no trace when the question is then
    // cancelled.
    for (const char* button : {"closeRadio", "noRemindBox", "cancelButton"})
        answer(button);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(config.getosCloseType() || config.getosCloseDisplayState());

    // These tests' desktop has no tray: the window that is not closed is minimised, and the question says so.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    press("os_closeButton");
    EXPECT_EQ(answeringWindow()->findChild<QAbstractButton*>("trayRadio")->text(),
              QCoreApplication::translate("CloseChoice", "最小化窗口"));
    // Nothing but the reminder box is touched, so the stored type, false, stands and the window is
    // put away rather than closed.
    for (const char* button : {"noRemindBox", "confirmButton"})
        answer(button);
    EXPECT_TRUE(window->isMinimized()) << "it stays in the task bar, from where it comes back";
    EXPECT_TRUE(window->isNotificationEnabled());
    EXPECT_EQ(sessionEnded.count(), 0);

    window->showWindow();
    EXPECT_FALSE(window->isNotificationEnabled());
    // The question was switched off above, so the stored type now decides alone: true closes the
    // window and ends the session.
    config.setosCloseType(true);
    press("os_closeButton");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(sessionEnded.count(), 1);
}

TEST_F(Controls, CaptureThePictureAndSaveARecordingWhenTheStickGoes)
{
    const auto count
        = [](const QString& folder, const char* pattern) { return QDir(folder).entryList({pattern}).size(); };
    press("screenCaptureButton");
    // Pictures are shown inside the loop, as the capture may need one that arrives after the
    // press.
    ASSERT_TRUE(waitUntil([&] {
        showPicture();
        return count(screenshotDirectory(), "*.png") == 1;
    }));

    const auto icon
        = [this] { return child<QPushButton>("screenRecordButton")->icon().pixmap(16).toImage(); };
    const QImage idle = icon();
    press("screenRecordButton");
    ASSERT_TRUE(waitUntil([&] {
        showPicture();
        return icon() != idle;
    }));
    const QImage lit = icon();
    // Waits for a third icon: a mere return to the idle one would look as if the recording had
    // ended.
    ASSERT_TRUE(waitUntil([&] { return icon() != lit && icon() != idle; })) << "it blinks";

    window->closeForDisconnect();
    // Checked without waiting, because the recording has to be complete by the time
    // closeForDisconnect() returns.
    EXPECT_EQ(count(recordingDirectory(), "*.mp4"), 1);
    EXPECT_EQ(icon(), idle);
}

TEST_F(Controls, RotationIsRequestedOnlyWhenItChangesSomething)
{
    // Choice 0 requests angle 0 and choice 1 requests 270. At 90 choice 1 counts as already
    // reached and requests nothing, while choice 0 requests 0. At 180 neither is reached, so both
    // send a request.
    const struct {
        int angle;
        int choice;
        QList<int> requests;
    } cases[] = {{0, 0, {}}, {0, 1, {270}}, {90, 1, {}}, {90, 0, {0}}, {180, 0, {0}}, {180, 1, {270}}};
    QList<int> requests;
    QObject::connect(window.get(), &os_form::requestScreenRotateAngle, &config,
                     [&](int angle) { requests << angle; });
    for (const auto& c : cases) {
        config.setRotateAngle(c.angle);
        child<NavBar>()->pressButtonAt(c.choice);
        // Compares the requests and empties the list for the next case in one step.
        EXPECT_EQ(std::exchange(requests, {}), c.requests) << c.angle;
    }
}

TEST_F(Controls, OnlyAWritableFolderIsShared)
{
    press("fileButton");
    const bool shared = config.getShareFolderState();
    QTest::mouseClick(child<SwitchButton>(), Qt::LeftButton);
    EXPECT_NE(config.getShareFolderState(), shared);

    const QString folder = makeTempFolder();
    // The writable folder comes first, so that the refused one finds a value it must not
    // overwrite. The warning about the refusal stays open and is found after the loop.
    for (const QString& choice : {folder, QString(kReadOnlyFolder)}) {
        QTest::mouseClick(child("shareIcon"), Qt::LeftButton);
        pick(choice);
        EXPECT_EQ(config.getShareFolderPath(), folder);
        EXPECT_EQ(config.getShareFolderDefaultPath(), folder);
    }
    EXPECT_TRUE(openDialog<QMessageBox>());
}

TEST_F(Controls, TransferChooserRemembersTheFolderOfAGoodChoice)
{
    const QString folder = makeTempFolder();
    writeFile(folder + "/photo.png", "x");
    onModal<QFileDialog>([&](QFileDialog&) { pick(folder + "/photo.png"); });
    // Asks from another thread, while the dialog runs in this one. Calling get() right away would
    // block the thread that has to show the dialog, so the future is polled until it is ready.
    auto answer = std::async([this] { return window->getTransferSelectPath({}, {}, false); });
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    EXPECT_THAT(answer.get(), ElementsAre(folder + "/photo.png"));
    EXPECT_EQ(config.getTransferPath(), folder);

    // Both answers must be registered before the call, which returns after the warning has been
    // closed. A refused folder gives an empty result and leaves the remembered one alone.
    onModal<QFileDialog>([](QFileDialog&) { pick(kReadOnlyFolder); });
    onModal<QMessageBox>([](QMessageBox& warning) { warning.accept(); });
    EXPECT_TRUE(window->getTransferSelectPath(QFileDialog::ShowDirsOnly, {}, true).isEmpty());
    EXPECT_EQ(config.getTransferPath(), folder);
}

TEST_F(Controls, PullingTheStickClosesWhateverIsOpen)
{
    // The fourth opener goes on to the warning about a folder that cannot be written. The last one
    // is inside a call that still has to return, with an empty list, after its window is gone.
    const std::function<void()> openers[] = {
        [this] { press("powerButton"); },
        [this] { press("os_closeButton"); },
        [this] { QTest::mouseClick(child("shareIcon"), Qt::LeftButton); },
        [this] {
            QTest::mouseClick(child("shareIcon"), Qt::LeftButton);
            pick(kReadOnlyFolder);
        },
        [this] { EXPECT_TRUE(window->getTransferSelectPath({}, {}, false).isEmpty()); },
    };
    // The orderly way closes the dialogs through closeForDisconnect() before the window is
    // destroyed; the other destroys the window while they are open.
    for (const bool orderly : {true, false}) {
        for (const auto& open : openers) {
            // The round before has destroyed its window, so a new one is needed.
            window = std::make_unique<os_form>(&config);
            window->showWindow();
            onModal<QDialog>([&](QDialog&) {
                if (orderly) {
                    EXPECT_TRUE(window->closeForDisconnect());
                    EXPECT_FALSE(answeringWindow());
                }
                window.reset();
            });
            open();
            ASSERT_TRUE(waitUntil([this] { return !window; }));
            EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
        }
    }
}

TEST_F(Controls, PopupsAndQuestionsFitBothLanguages)
{
    // These two settings make the microphone button ask its question, so that its texts are
    // measured too.
    config.setIsVaneDevice(true);
    config.setRecordState(true);
    for (const char* language : {"en_US", "zh_CN"}) {
        setInterfaceLanguage(language);
        for (const char* button : {"fileButton", "rotateButton", "mediamenuButton", "powerButton",
                                   "rebootButton", "micButton", "os_closeButton"}) {
            press(button);
            for (QWidget* popup : QApplication::topLevelWidgets()) {
                if (popup->isVisible() && popup != window.get()) {
                    EXPECT_EQ(clippedTexts(*popup), QStringList()) << button;
                }
            }
            // Withdraws the popup, or the next round would measure it again and name the wrong
            // button.
            emit window->signalCloseTransientDialogs();
        }
    }
}

TEST_F(Controls, OpenTheMediaFoldersAndTheDocumentation)
{
    const RecordingBrowser browser;
    writeFile(ProductSettings::filePath(), "[web]\nsite=https://example.com\n");
    for (const char* button : {"mediaMenuImageButton", "mediaMenuVideoButton", "helpButton"})
        press(button);
    // All three requests are awaited first and then compared without regard to their order. The
    // help page is the site from the settings file followed by /zh/docs.
    ASSERT_TRUE(waitUntil([&] { return browser.opened().size() == 3; }));
    EXPECT_THAT(browser.opened(), UnorderedElementsAre(QUrl::fromLocalFile(screenshotDirectory()).toString(),
                                                       QUrl::fromLocalFile(recordingDirectory()).toString(),
                                                       "https://example.com/zh/docs"));
    EXPECT_FALSE(child<TextToolTip>("helpTip")->isShowing());
}

TEST_F(Controls, TheHelpAndMediaButtonsSayWhenNothingCanOpenThePage)
{
    // Hides the tip of an earlier press first, so that one seen afterwards is new. If none
    // appears, the empty text fails the comparison.
    const auto tipAfter = [&](const char* button) {
        auto* tip = child<TextToolTip>("helpTip");
        tip->hideTip();
        press(button);
        return waitUntil([&] { return tip->isShowing(); }) ? tip->text() : QString();
    };
    // Without a site in the settings there is no page to open, and the tip has to name the file
    // that lacks it.
    writeFile(ProductSettings::filePath(), "");
    EXPECT_THAT(tipAfter("helpButton").toStdString(), HasSubstr("product.ini"));

    // The sandbox has neither a browser nor a file manager.
    writeFile(ProductSettings::filePath(), "[web]\nsite=https://example.com\n");
    EXPECT_EQ(tipAfter("helpButton"), "无法在浏览器中打开 https://example.com/zh/docs");
    EXPECT_EQ(tipAfter("mediaMenuImageButton"), "无法在文件管理器中打开 " + screenshotDirectory());
}

TEST_F(Controls, ANewQuestionWithdrawsOneThatIsCountingDown)
{
    // Two questions are requested but only one is rejected. Had the first survived, openDialog()
    // would still find it, and it would go on counting down to a shutdown.
    window->displayConfirmDialog(os_ConfirmDialog::ShutDown);
    window->displayConfirmDialog(os_ConfirmDialog::Reboot);
    openDialog<os_ConfirmDialog>()->reject();
    EXPECT_EQ(openDialog<os_ConfirmDialog>(), nullptr);
}

} // namespace

TEST_F(Controls, EachTransferChooserShowsTheSameIconsAsTheLast)
{
    // The pixmap cache keeps what is drawn of each icon, so new icons for every dialog would fill it.
    QApplication::setStyle(new SharedIconStyle);
    // An icon made anew gets a new cache key, so equal lists mean that both dialogs share their
    // icons. The buttons and the file model are both asked, as they get their icons in different
    // ways.
    const auto iconsOfAChooser = [this] {
        QList<qint64> icons;
        onModal<QFileDialog>([&](QFileDialog& dialog) {
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                icons.append(button->icon().cacheKey());
            const QModelIndex item = dialog.findChild<QListView*>("listView")->rootIndex();
            icons.append(dialog.findChild<QFileSystemModel*>()->fileIcon(item).cacheKey());
            dialog.reject();
        });
        EXPECT_TRUE(window->getTransferSelectPath(QFileDialog::ShowDirsOnly, {}, true).isEmpty());
        // A deletion put off with deleteLater() waits for the event loop. Carrying it out here
        // makes sure that the first dialog is gone before the second is opened and before the
        // window's children are searched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return icons;
    };
    const QList<qint64> first = iconsOfAChooser();
    // Two empty lists would be equal as well, so there have to be icons to compare.
    ASSERT_GT(first.size(), 5);
    EXPECT_EQ(iconsOfAChooser(), first);
    EXPECT_TRUE(window->findChildren<QFileDialog*>().isEmpty()) << "each dialog is deleted once answered";
}

namespace {

// Task bars and window switchers list the window's title; without a tray, hiding there cannot happen. Enter
// confirms what is chosen.
TEST(DismissQuestion, IsTitledAsItShowsOffersOnlyWhatCanHappenAndIsConfirmedByEnter)
{
    useApplicationStyle();
    const std::tuple<const char*, bool, const char*> cases[] = {{"en_US", true, "Minimize to system tray"},
                                                                {"en_US", false, "Minimize the window"},
                                                                {"zh_CN", true, "最小化到系统托盘"},
                                                                {"zh_CN", false, "最小化窗口"}};
    for (const auto& [language, trayAvailable, option] : cases) {
        setInterfaceLanguage(language);
        // The flag is copied, as the stored function outlives this round of the loop. It is kept
        // in a shared object, so the end of the test takes it out again for the tests that follow.
        AppSignals::instance().setTrayAvailability([available = trayAvailable] { return available; });
        DismissDialog question(false, false);
        question.show();
        EXPECT_EQ(question.windowTitle(), child<QLabel>(question, "titleLabel")->text()) << language;
        EXPECT_FALSE(question.windowTitle().isEmpty()) << language;
        EXPECT_EQ(child<QAbstractButton>(question, "trayRadio")->text(), QString::fromUtf8(option))
            << language;
        // Picked before Return is pressed, so that closeType() shows whether the key confirmed
        // this very choice.
        child<QAbstractButton>(question, "closeRadio")->click();
        QTest::keyClick(&question, Qt::Key_Return);
        EXPECT_EQ(question.result(), QDialog::Accepted) << language;
        EXPECT_TRUE(question.closeType()) << language;
    }
    AppSignals::instance().setTrayAvailability({});
}

} // namespace
