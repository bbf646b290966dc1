/*
 * Posts notifications from a NotifyingDevice to a NotificationManager and checks how its cards are
 * placed, grouped and removed. Results are read from the NotificationWidget children and from two
 * signal spies. Cards move over time, so resting places and removals are polled.
 */
#include "support/widgets/widget_checks.h"
#include "ui/shell/notification_manager.h"
#include "ui/shell/notification_widget.h"
#include "ui/shell/notifying_device.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class NotificationStack : public testing::Test {
protected:
    NotificationStack() { stack.setScreenArea({0, 0, 1920, 1040}); }

    QList<NotificationWidget*> cards() const { return stack.findChildren<NotificationWidget*>(); }

    // findChildren keeps child order, so the last card is the one just made. A post that only
    // updates a group makes none, and the result may then be another card.
    NotificationWidget* post(const Tarnix::NotificationData& data)
    {
        stack.onRecvNotification(data);
        return cards().last();
    }

    [[nodiscard]] static bool restsAt(const QWidget* card, QPoint slot)
    {
        return waitUntil([&] { return card->pos() == slot; });
    }

    NotifyingDevice device;
    NotificationManager stack;
    QSignalSpy added{&stack, &NotificationManager::addTrayMessage};
    QSignalSpy removed{&stack, &NotificationManager::removeTrayMessage};
};

TEST_F(NotificationStack, TheNewestCardSlidesInAtTheBottom)
{
    useApplicationStyle();
    EXPECT_EQ(stack.geometry(), QRect(1344, 0, 576, 1040));
    const NotificationWidget* older = post(device.post("a"));
    // The card starts past the right edge, at 588 in a stack 576 wide. Its bottom, 904 + 130 =
    // 1034, leaves a gap of 6.
    EXPECT_EQ(older->geometry(), QRect(588, 904, 564, 130));
    const NotificationWidget* newer = post(device.post("b"));
    // The older card moves up by one height and one gap: 904 - 130 - 6 = 768.
    EXPECT_TRUE(restsAt(older, {6, 768}) && restsAt(newer, {6, 904}));
    EXPECT_EQ(clippedTexts(stack), QStringList());

    stack.setScreenArea({0, 0, 1000, 800});
    EXPECT_EQ(newer->geometry(), QRect(6, 694, 288, 100));
}

TEST_F(NotificationStack, CoversTheDesktopOnlyWhereACardIs)
{
    stack.show();
    // Qt takes an empty mask for no mask, so a stack without cards needs one that is not empty but
    // lies wholly outside its rectangle.
    EXPECT_FALSE(stack.mask().isEmpty() || stack.mask().intersects(stack.rect()));
    const NotificationWidget* card = post(device.post("a"));
    ASSERT_TRUE(restsAt(card, {6, 904}));
    EXPECT_EQ((stack.mask() & stack.rect()).boundingRect(), card->geometry());
}

TEST_F(NotificationStack, AGroupSharesOneCardThatShowsTextAsItIs)
{
    const NotificationWidget* card = post(device.post("a"));
    post(device.post("b"));
    Tarnix::NotificationData update = device.post("a2", "<img src=x>");
    update.notification.groupKey = "a";
    update.deviceName = "Renamed";
    post(update);

    EXPECT_EQ(cards().size(), 2);
    EXPECT_EQ(added.size(), 3);
    EXPECT_TRUE(restsAt(card, {6, 904}));
    QStringList texts;
    for (const QLabel* label : card->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    // The card keeps the device name it was made with, so "Renamed" does not appear.
    EXPECT_EQ(texts, QStringList({"Pocket", "[Chat]", "Alice", "<img src=x>", ""}));
}

TEST_F(NotificationStack, OnlyAWithdrawalIsReportedAndOnlyAClickOpensTheWindow)
{
    post(device.post("withdrawn"));
    NotificationWidget* closed = post(device.post("closed"));
    NotificationWidget* expired = post(device.post("expired"));
    NotificationWidget* clicked = post(device.post("clicked"));

    // Only the first of the three finds a card, which is why a single removal is counted at the
    // end.
    for (const char* id : {"withdrawn", "withdrawn", "unknown"})
        stack.onRecvRemoveNotification(id);
    closed->findChild<QPushButton*>()->click();
    expired->findChild<QTimer*>()->start(0);
    QTest::mouseClick(clicked, Qt::RightButton);
    ASSERT_TRUE(waitUntil([this] { return cards().size() == 1; }));
    EXPECT_FALSE(device.window->isVisible());

    QTest::mouseClick(clicked, Qt::LeftButton);
    EXPECT_TRUE(device.window->isVisible());
    NotificationWidget* orphan = post(device.post("orphan"));
    // The card outlives its window here. A click then has nothing to open but must still remove
    // the card.
    device.window.reset();
    QTest::mouseClick(orphan, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return cards().isEmpty(); }));
    EXPECT_EQ(removed.size(), 1);
}

} // namespace
