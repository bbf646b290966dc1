/*
 * Checks how the PIN and pattern dialogs end and which password they then hand out. Accepting
 * keeps the secret for getPassword(), while closing discards it. One test covers the lock after
 * wrong passwords, whose end is given in seconds since the epoch.
 */
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/pattern_password_widget.h"
#include "ui/device_setup/pattern_password_dialog.h"
#include "ui/device_setup/pin_password_dialog.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

TEST(PinPasswordDialog, IsAcceptedByReturnAndRejectedByItsCloseButton)
{
    PinPasswordDialog dialog(nullptr, PinPasswordDialog::AddKey);
    ASSERT_TRUE(showAndActivate(dialog));
    xdotool({"type", "123456\r"});
    ASSERT_TRUE(waitUntil([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(toByteArray(dialog.getPassword()), "123456");

    PinPasswordDialog closed(nullptr, PinPasswordDialog::Pin);
    ASSERT_TRUE(showAndActivate(closed));
    // Four digits would be enough for a PIN, so the empty password at the end shows that closing
    // drops them.
    xdotool({"type", "1234"});
    clickOn(child(closed, "closeButton"));
    ASSERT_TRUE(waitUntil([&] { return closed.isHidden(); }));
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(closed.getPassword().empty());
}

TEST(PinPasswordDialog, LocksItsInputUntilTheCountdownEnds)
{
    setInterfaceLanguage("en_US");
    PinPasswordDialog dialog(nullptr, PinPasswordDialog::Pin);
    const auto* field = child<QLineEdit>(dialog);
    const auto* status = child<QLabel>(dialog, "errorLabel");
    dialog.showPasswordError();
    EXPECT_EQ(status->text(), "Wrong password. Try again");

    dialog.setThrottle(QDateTime::currentSecsSinceEpoch() + 600);
    // A 0 does not lift a running lock. The 600 seconds set before still count down, so the
    // message shows three digits.
    dialog.setThrottle(0);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(status->text().contains(QRegularExpression(R"(try again after \d{3} seconds$)")));

    // A nearer end replaces the later one, so the field opens after about a second and the message
    // goes.
    dialog.setThrottle(QDateTime::currentSecsSinceEpoch() + 1);
    EXPECT_TRUE(waitUntil([&] { return field->isEnabled(); }));
    EXPECT_EQ(status->text(), "");
}

TEST(PatternPasswordDialog, IsAcceptedByAFinishedPattern)
{
    PatternPasswordDialog dialog;
    ASSERT_TRUE(showAndActivate(dialog));
    auto* grid = child<PatternPasswordWidget>(dialog);
    // The dots are 101 pixels apart. The stroke from dot 1 straight down to dot 7 at (49, 251)
    // passes over 4, and the next one ends on 8, which gives 1478.
    QTest::mousePress(grid, Qt::LeftButton, {}, {49, 49});
    QTest::mouseMove(grid, {49, 251});
    QTest::mouseMove(grid, {150, 251});
    QTest::mouseRelease(grid, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(toByteArray(dialog.getPassword()), "1478");
}
