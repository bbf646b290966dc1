#include "agent/chat_task_tip.h"
#include "agent/chat_widget.h"
#include "agent/task_takeover_tip.h"
#include "agent/webview_client.h"
#include "support/widgets/widget_checks.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

TEST(WebviewRunner, ACloseAtAnyMomentEndsInIdle)
{
    QWidget host;
    WebviewClient client;
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(client.start({.url = "about:blank", .parentWindow = &host}));
        if (round % 2 == 1)
            std::this_thread::yield();
        client.close();
        client.shutdown(); // joins without the event loop, as the GUI thread does at exit
        ASSERT_FALSE(client.isActive());
    }
}

TEST(ChatWindow, DetachesAndFitsItsTextsInBothLanguages)
{
    useApplicationStyle();
    TarnVaneChatWidget chat;
    chat.setGeometry(100, 100, 350, 600);
    chat.setUserLoggedIn(false);
    ASSERT_TRUE(showAndActivate(chat));
    for (const QString language : {"zh_CN", "en_US"}) {
        setInterfaceLanguage(language);
        // The new texts take some rounds of layout, and a busy window manager may resize in between.
        if (!waitUntil([&] { return clippedTexts(chat).isEmpty(); })) {
            EXPECT_EQ(clippedTexts(chat), QStringList()) << qPrintable(language);
        }
    }

    const QSignalSpy hidden(&chat, &TarnVaneChatWidget::sigHideRequested);
    child<QPushButton>(chat, "chatDetachButton")->click();
    EXPECT_FALSE(chat.followsHost());
    EXPECT_TRUE(waitUntil([&] { return clippedTexts(chat).isEmpty(); }));
    chat.resize(600, 600);
    EXPECT_TRUE(waitUntil([&] { return child(chat, "tarnVaneChatLabel")->isVisible(); }));
    child<QPushButton>(chat, "chatCloseButton")->click();
    EXPECT_TRUE(chat.followsHost() && chat.isHidden());
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_TRUE(chat.requestSafeClose()) << "no browser has started";
}

TEST(TaskTip, StaysCollapsedOnceTheUserHasCollapsedIt)
{
    TarnVaneChatTaskTip tip(nullptr);
    tip.setTaskDescription("first");
    ASSERT_TRUE(waitUntil([&] { return tip.size() == QSize(600, 190); }));
    QTest::mouseClick(&tip, Qt::LeftButton, {}, {562, 55});
    tip.setTaskDescription("second");
    EXPECT_FALSE(tip.isExpanded());

    tip.resetTask();
    tip.setTaskDescription("third");
    EXPECT_TRUE(tip.isExpanded());
}

TEST(TakeoverTip, APressThatIsReleasedElsewhereDoesNothing)
{
    TarnVaneTaskTakeoverTip tip(nullptr);
    ASSERT_EQ(tip.size(), QSize(433, 48));
    const QSignalSpy takenOver(&tip, &TarnVaneTaskTakeoverTip::sigTakeoverClicked);
    const QSignalSpy continued(&tip, &TarnVaneTaskTakeoverTip::sigContinueTaskClicked);
    const QPoint takeOver(320, 24);
    QTest::mousePress(&tip, Qt::LeftButton, {}, takeOver);
    QTest::mouseRelease(&tip, Qt::LeftButton, {}, {390, 24});
    EXPECT_EQ(takenOver.size() + continued.size(), 0);

    QTest::mouseClick(&tip, Qt::LeftButton, {}, takeOver);
    EXPECT_TRUE(tip.isTakeoverActive());
    EXPECT_EQ(takenOver.size(), 1);
}

} // namespace
