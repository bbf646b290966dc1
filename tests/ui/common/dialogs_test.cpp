/*
 * Tests the common dialogs by playing the user while `exec` blocks: `onModal` is armed first, and
 * its action runs from the dialog's own event loop. Other tests only show a dialog and inspect its
 * child widgets by object name. The last two go through many dialogs in both languages, checking
 * that texts fit and that window titles match what is shown. The interface language is shared by
 * the whole process, so tests that depend on it set it themselves.
 */
#include "core/app_signals.h"
#include "support/wait.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/nm_dialog.h"
#include "ui/common/scoped_dialog.h"
#include "ui/common/show_document.h"
#include "ui/common/text_confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace {

/// Ends a dialog that Enter left open as rejected.
void pressEnter(QDialog& dialog, Qt::Key key)
{
    // The Enter key of the number pad arrives with the keypad modifier, unlike Return.
    QTest::keyClick(&dialog, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (dialog.isVisible())
        dialog.reject();
}

} // namespace

TEST(NmDialog, IsAcceptedOnlyByItsConfirmButtonOrEnter)
{
    const std::pair<std::function<void(NmDialog&)>, int> cases[] = {
        {[](NmDialog& dialog) { child<QPushButton>(dialog, "confirmButton")->click(); }, QDialog::Accepted},
        {[](NmDialog& dialog) { pressEnter(dialog, Qt::Key_Return); }, QDialog::Accepted},
        {[](NmDialog& dialog) { pressEnter(dialog, Qt::Key_Enter); }, QDialog::Accepted},
        {[](NmDialog& dialog) { child<QPushButton>(dialog, "cancelButton")->click(); }, QDialog::Rejected},
        {[](NmDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, QDialog::Rejected},
        {[](NmDialog&) { emit AppSignals::instance().noticeHide(); }, QDialog::Rejected},
    };
    for (const auto& [answer, result] : cases) {
        // Armed before `exec`, which does not return until the dialog is answered.
        onModal(answer);
        EXPECT_EQ(NmDialog(nullptr, NmDialog::Warning, NmDialog::WithCancel).exec(), result);
    }
}

TEST(NmDialog, KeepsTheCallersPlainTextsThroughALanguageChange)
{
    NmDialog dialog(nullptr, NmDialog::NoIcon, 2);
    // Looks like markup on purpose: it must survive the change of language unaltered and be shown
    // letter by letter.
    dialog.setContentText("<img src='x'>");
    setInterfaceLanguage("en_US");

    EXPECT_EQ(child<QLabel>(dialog, "textLabel")->text(), "<img src='x'>");
    EXPECT_EQ(child<QLabel>(dialog, "textLabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QPushButton>(dialog, "confirmButton")->text(), "Confirm");
    EXPECT_TRUE(child(dialog, "cancelButton")->isHidden());
    EXPECT_TRUE(child<QLabel>(dialog, "iconLabel")->pixmap().isNull());
}

TEST(ScopedDialog, SurvivesItsParentBeingDestroyedWhileItRuns)
{
    auto parent = std::make_unique<QWidget>();
    ScopedDialog<ConfirmDialog> dialog(ConfirmDialog::ResetFailed, parent.get());
    onModal<ConfirmDialog>([&](ConfirmDialog& running) {
        // The dialog is accepted first and then destroyed with its parent. Even so, `execAccepted`
        // must say false, and the `ScopedDialog` must test as empty, so that callers do not touch
        // a dialog that is gone.
        running.accept();
        parent.reset();
    });
    EXPECT_FALSE(dialog.execAccepted());
    EXPECT_FALSE(dialog);
}

TEST(ConfirmDialog, SpinsWithoutAButtonUntilTheWorkIsDone)
{
    ConfirmDialog dialog(ConfirmDialog::Deleting);
    dialog.show();
    const auto* icon = child<QLabel>(dialog, "iconLabel");
    const QImage start = icon->pixmap().toImage();
    EXPECT_TRUE(child(dialog, "confirmButton")->isHidden());
    EXPECT_TRUE(waitUntil([&] { return icon->pixmap().toImage() != start; }));

    dialog.setType(ConfirmDialog::Deleted);
    // The cache key changes whenever the label gets another pixmap, even one that looks the same.
    // The wait below is therefore expected to run out: 100 ms without a new key means that the
    // spinning has stopped.
    const qint64 done = icon->pixmap().cacheKey();
    EXPECT_FALSE(waitUntil([&] { return icon->pixmap().cacheKey() != done; }, 100ms));
    EXPECT_EQ(icon->pos(), QPoint(211, 40));
    EXPECT_TRUE(child(dialog, "confirmButton")->isVisible());

    // A number outside the known types must still leave a title and a message on show.
    dialog.setType(42);
    EXPECT_EQ(child<QLabel>(dialog, "titleLabel")->text(), "提示");
    EXPECT_EQ(child<QLabel>(dialog, "infoLabel")->text(), "设备已删除，请移出设备");
}

// As its button: a notice is confirmed with Enter, and one of work going on stays.
TEST(ConfirmDialog, IsConfirmedByEnterWhileItsButtonIsShown)
{
    const std::pair<int, bool> cases[] = {{ConfirmDialog::Deleted, true},
                                          {ConfirmDialog::ResetFailed, true},
                                          {ConfirmDialog::Deleting, false},
                                          {ConfirmDialog::Restoring, false}};
    for (const auto& [type, confirmed] : cases) {
        ConfirmDialog dialog(type);
        dialog.show();
        // `show` rather than `exec` lets the key be sent from here. A dialog that ignores it keeps
        // the result 0, which is `Rejected`, and stays visible.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, confirmed) << type;
        EXPECT_EQ(dialog.isVisible(), !confirmed) << type;
    }
}

TEST(ConfirmDialog, IsExecutingUntilTheApplicationExits)
{
    ConfirmDialog dialog(ConfirmDialog::DeviceShutDown);
    onModal<ConfirmDialog>([](ConfirmDialog& running) {
        EXPECT_TRUE(running.isExecuting());
        // The same signal that rejects an `NmDialog` ends this one as accepted.
        emit AppSignals::instance().noticeHide();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isExecuting());
}

TEST(TextConfirmDialog, GrowsWithItsMessageAndShowsMarkupLiterally)
{
    const TextConfirmDialog brief("Title", "<b>x</b>");
    TextConfirmDialog wordy("Title", QString("word ").repeated(80));
    EXPECT_EQ(brief.width(), wordy.width());
    // The long message is 80 words, or 400 characters. It has to wrap at the common width, so only
    // the height may grow.
    EXPECT_GT(wordy.height(), brief.height() + 60);
    // Had the message been read as HTML, the document's plain text would be "x".
    EXPECT_EQ(brief.findChild<QTextDocument*>()->toPlainText(), "<b>x</b>");

    onModal<TextConfirmDialog>([](QWidget& dialog) { child<QPushButton>(dialog, "confirmBtn")->click(); });
    EXPECT_EQ(wordy.exec(), QDialog::Accepted);
}

// The window is titled as the document that it shows, for task bars and window switchers.
TEST(ShowDocument, ShowsTheEditionOfTheInterfaceLanguage)
{
    // Returns the title of the document that was loaded, after checking that the window bears the
    // same one.
    const auto titleOf = [](const QString& path) {
        const ShowDocument window(path);
        const QString shown = child<QTextBrowser>(window)->documentTitle();
        EXPECT_EQ(window.windowTitle(), shown);
        return shown;
    };
    setInterfaceLanguage("zh_CN");
    EXPECT_EQ(titleOf(":/infofiles/chinese_privacy.html"), "隐私政策");
    EXPECT_EQ(titleOf(":/infofiles/chinese_license.html"), "软件使用许可协议");
    setInterfaceLanguage("en_US");
    // The path is the one used for Chinese above; the language alone selects the edition.
    EXPECT_EQ(titleOf(":/infofiles/chinese_privacy.html"), "Privacy Policy");
    EXPECT_EQ(titleOf(":/infofiles/chinese_license.html"), "Software License");

    // Has to exist before the window is made, as the message is logged while the missing document
    // is being opened.
    const LogCapture log;
    EXPECT_EQ(titleOf(":/infofiles/missing.html"), "");
    EXPECT_TRUE(log.contains("show document open file failed"));
}

TEST(CommonDialogs, FitTheirTextsInBothLanguages)
{
    useApplicationStyle();
    // Takes temporaries as well as the `question` below, for which `std::move` is only a cast: the
    // dialog itself is not moved.
    const auto check = [](QWidget&& dialog) {
        dialog.show();
        EXPECT_EQ(clippedTexts(dialog).join('\n'), "");
    };
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        // Type 1 is not among those checked.
        for (const int type : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
            check(ConfirmDialog(type));
        check(TextConfirmDialog("Title", QString("A long message that wraps. ").repeated(6)));
        check(ShowDocument(":/infofiles/chinese_privacy.html"));

        NmDialog question(nullptr, NmDialog::Caution, NmDialog::WithCancel);
        question.setTitleText(ConfirmDialog::tr("提示"));
        question.setContentText(ConfirmDialog::tr("设备已解绑，请移除设备"));
        check(std::move(question));
    }
}

// Task bars and window switchers list a window by its title, which is the one that it shows.
TEST(Dialogs, EachWindowIsTitledAsItShowsInEitherLanguage)
{
    useApplicationStyle();
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        std::vector<std::unique_ptr<QDialog>> dialogs;
        // Counts through the enumeration, so a type added outside these two ends is not covered.
        for (int type = ConfirmDialog::DeviceShutDown; type <= ConfirmDialog::Deleted; ++type)
            dialogs.push_back(std::make_unique<ConfirmDialog>(type));
        dialogs.push_back(std::make_unique<TextConfirmDialog>("Remove the backup?", "It cannot be undone."));
        auto* named = new NmDialog(nullptr, NmDialog::Warning, NmDialog::WithCancel);
        named->setTitleText("Rename");
        // The vector takes ownership here. The raw pointer was needed before, as `setTitleText` is
        // not a member of `QDialog`.
        dialogs.emplace_back(named);
        for (const auto& dialog : dialogs)
            dialog->show();
        // A type that changes while it is open changes the title with it.
        static_cast<ConfirmDialog&>(*dialogs.front()).setType(ConfirmDialog::ResetSucceeded);

        // Looks at all windows of the application, not just at the vector, and skips those that
        // are hidden. The dialogs must therefore stay alive until this loop is done; they are
        // destroyed at the end of each language's round.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            const auto labels = window->findChildren<QLabel*>();
            const auto showsTitle = [window](const QLabel* label) {
                return label->isVisible() && label->text() == window->windowTitle();
            };
            EXPECT_TRUE(waitUntil([&] { return std::ranges::any_of(labels, showsTitle); }))
                << window->metaObject()->className() << " is titled \"" << qPrintable(window->windowTitle())
                << "\" in " << qPrintable(language);
            // Needed besides the comparison above, which an empty title could pass by matching a
            // visible label without text.
            EXPECT_FALSE(window->windowTitle().isEmpty()) << window->metaObject()->className();
        }
    }
}
