/*
 * Plays both the user and the device on the page that asks for the password. The device's side is
 * displayAuthPage(), which asks for input or reports a lockout, and the onPassword calls, which
 * end an attempt; the user's side is enter(). An attempt runs from Return until one of these
 * answers, and the page has to refuse input in between. What it sends is collected in `secrets`,
 * while `keys` shows whether typing leaked to the device as key presses.
 */
#include "ui/device_window/auth_page.h"
#include "ui/device_window/window_fixture.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using testing::ElementsAre;

namespace {

class UnlockPage : public WindowFixture {
protected:
    UnlockPage()
    {
        setInterfaceLanguage("en_US");
        window->showAuthPage();
        window->showWindow();
        // The signal passes its secret by reference, so it is copied at once.
        QObject::connect(page, &AuthPage::enterPasswordComplete, page, [this](const safe_bytes& secret) {
            secrets.emplace_back(secret.begin(), secret.end());
        });
    }

    /// Types wherever the focus is, and presses Return.
    void enter(const QString& text) const
    {
        QTest::keyClicks(window->focusWidget(), text);
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    }

    QString info() const { return child<QLabel>("passwordInfo")->text(); }
    // The end of a lockout in seconds since the epoch, as displayAuthPage() takes it; a plain 0
    // there means no lockout.
    static uint64_t in(int seconds)
    {
        return static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch() + seconds);
    }

    // The base class has built the window by now, so the page can be looked up before the
    // constructor body connects to it.
    AuthPage* page = child<AuthPage>();
    std::vector<std::string> secrets;
};

TEST_F(UnlockPage, ShowsTheInputThatTheDeviceAsksFor)
{
    QSignalSpy ready(window.get(), &os_form::signalAuthPageReady);
    for (const auto& [type, name] : {std::pair(PasswordType::Pin, "pinWidget"),
                                     {PasswordType::Pattern, "patternWidget"},
                                     {PasswordType::Text, "passowrdWidget"}}) {
        page->displayAuthPage(type, 0);
        EXPECT_TRUE(child(name)->isVisible()) << name;
        EXPECT_EQ(info(), "Enter password");
    }
    LogCapture log;
    // A type that the page does not know is logged and must not be announced as ready, so the
    // count stays at 3.
    page->displayAuthPage(static_cast<PasswordType>(4), 0);
    EXPECT_TRUE(log.contains("Unknow password type"));
    EXPECT_EQ(ready.count(), 3);
}

TEST_F(UnlockPage, KeepsTheErrorUpForTheNextAttemptAndSendsNoKeys)
{
    page->displayAuthPage(PasswordType::Pin, 0);
    enter("1234");
    // Changed during the check, to show that the message already on screen is translated too.
    setInterfaceLanguage("zh_CN");
    EXPECT_EQ(info(), "正在验证密码……");
    EXPECT_FALSE(child("pinWidget")->isEnabled());

    page->onPasswordError();
    // A new prompt follows the error and must not replace it by the plain request for a password.
    page->displayAuthPage(PasswordType::Pin, 0);
    EXPECT_EQ(info(), "密码错误，请重试");
    enter("5678");
    EXPECT_THAT(secrets, ElementsAre("1234", "5678"));
    EXPECT_TRUE(keys.empty());
}

TEST_F(UnlockPage, StaysBusyUntilTheAttemptUnderWayHasItsAnswer)
{
    page->displayAuthPage(PasswordType::Pin, 0);
    enter("1111");
    // The error alone lets the page take input again, so the second attempt starts before the
    // prompt that belongs to the first. That prompt has no lockout and is ignored, whereas one
    // with a lockout ends the attempt.
    page->onPasswordError();
    enter("2222");
    page->displayAuthPage(PasswordType::Pin, 0); // a late answer that belongs to no attempt
    EXPECT_EQ(info(), "Verifying password...");
    EXPECT_FALSE(child("pinWidget")->isEnabled());

    page->displayAuthPage(PasswordType::Pin, in(30)); // the stick locked itself before this attempt
    EXPECT_TRUE(info().startsWith("Max retries exceeded"));
    EXPECT_THAT(secrets, ElementsAre("1111", "2222"));
}

TEST_F(UnlockPage, TakesTheSamePasswordAgainWhenTheDeviceDidNotAnswer)
{
    page->displayAuthPage(PasswordType::Pin, 0);
    enter("2580");
    // The attempt is over, but the password was not found wrong, so the same digits must be sent a
    // second time.
    page->onPasswordUnanswered();
    EXPECT_EQ(info(), "The device did not answer\nTry again.");
    EXPECT_TRUE(child("pinWidget")->isEnabled());
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        EXPECT_TRUE(waitUntil([&] { return clippedTexts(*window).isEmpty(); })) << qPrintable(info());
    }
    enter("2580");
    EXPECT_THAT(secrets, ElementsAre("2580", "2580"));
}

TEST_F(UnlockPage, PutsTheInputAwayWhenTheDeviceCannotBeUnlockedHere)
{
    page->displayAuthPage(PasswordType::Pin, 0);
    enter("1111");
    page->onPasswordCostRefused();
    EXPECT_FALSE(child("passwordStack")->isVisible());
    EXPECT_EQ(info(), "The device asks for a password check that needs more computing than this computer "
                      "allows, so it cannot be unlocked here.");
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        EXPECT_TRUE(waitUntil([&] { return clippedTexts(*window).isEmpty(); })) << qPrintable(info());
    }

    // In a window too narrow for its first line, the Chinese text wraps as one paragraph, rather than
    // leave the end of that line alone between the two.
    setInterfaceLanguage("zh_CN");
    const auto* label = child<QLabel>("passwordInfo");
    // Lays the text out in the label's present width and divides its height by that of one line.
    const auto lineCount = [label] {
        const QRect room = label->contentsRect();
        return label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text()).height()
               / label->fontMetrics().lineSpacing();
    };
    for (const int width : {436, 600}) {
        window->resize(width, 600);
        EXPECT_TRUE(waitUntil([&] { return lineCount() == 2; })) << width << ": " << qPrintable(info());
    }
}

TEST_F(UnlockPage, CountsALockoutDown)
{
    // Three seconds leave time to see the page locked, and end while the wait below still runs.
    page->displayAuthPage(PasswordType::Pattern, in(3));
    EXPECT_TRUE(info().startsWith("Max retries exceeded"));
    EXPECT_FALSE(child("patternWidget")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return child("patternWidget")->isEnabled(); }));
    EXPECT_EQ(info(), "Enter password");
}

TEST_F(UnlockPage, TakesInputAgainOnANewPromptWithoutLockout)
{
    page->displayAuthPage(PasswordType::Text, in(3600));
    // A prompt without lockout ends the hour at once.
    page->displayAuthPage(PasswordType::Text, 0);
    enter("first");

    window->showSplashPage(true); // unlocked; later the device is locked again
    // The first attempt got no answer of its own. Leaving the page has to end it, or this prompt
    // would be ignored as a late one and the second password could not be entered.
    page->displayAuthPage(PasswordType::Text, 0);
    window->showAuthPage();
    enter("second");
    EXPECT_THAT(secrets, ElementsAre("first", "second"));
}

TEST_F(UnlockPage, KeepsNoSecretOnceItIsLeft)
{
    page->displayAuthPage(PasswordType::Text, 0);
    enter("secret");
    window->showSplashPage(true);
    EXPECT_EQ(page->findChild<QLineEdit*>()->text(), "");

    window->showAuthPage();
    page->displayAuthPage(PasswordType::Pin, 0);
    // Typed without Return, so the digits are still in the field when the window closes. Were they
    // kept, the next secret would be 991234.
    QTest::keyClicks(window->focusWidget(), "99");
    window->closeOsPage();
    window->showWindow();
    enter("1234");
    EXPECT_EQ(secrets.back(), "1234");
}

} // namespace
