/*
 * Tests the switches and the navigation bar through real clicks, and checks both what they show
 * and what they signal. The knob is judged by the colour of one pixel near an end of the track,
 * while signal spies count the reports. That shows when a change made by code is reported like one
 * made by the user.
 */
#include "support/widgets/widget_checks.h"
#include "ui/common/nav_bar.h"
#include "ui/common/switch_button.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

/// Whether the white knob covers the left or the right end of the track.
bool knobRestsAt(SwitchButton& button, Qt::Edge end)
{
    // At 44 by 24 this samples x = 3 or x = 40, at y = 12. The grabbed image is in device pixels,
    // hence the scaling below.
    const QPoint point(end == Qt::LeftEdge ? 3 : button.width() - 4, button.height() / 2);
    return button.grab().toImage().pixelColor(point * button.devicePixelRatio()) == Qt::white;
}

} // namespace

TEST(SwitchButton, ReportsEachChangeOnceAndSlidesItsKnob)
{
    SwitchButton button;
    button.resize(44, 24);
    ASSERT_TRUE(showAndActivate(button));
    QSignalSpy changes(&button, &SwitchButton::statusChanged);

    QTest::mouseClick(&button, Qt::RightButton);
    EXPECT_TRUE(button.getChecked());
    EXPECT_TRUE(waitUntil([&] { return knobRestsAt(button, Qt::RightEdge); }));

    // Both calls repeat the state that the click has set, so the count stays at one.
    button.setChecked(true);
    button.setStateWithSize(true, 44, 24);
    EXPECT_EQ(changes.count(), 1);

    button.setAnimation(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Checked without waiting, since the knob has to be in place at once when it is not animated.
    EXPECT_TRUE(knobRestsAt(button, Qt::LeftEdge));
    EXPECT_EQ(changes.last().at(0), QVariant(false));
}

TEST(SwitchButton, ShowsUpWhereItsKnobRests)
{
    QWidget form;
    auto* button = new SwitchButton(&form);
    button->setGeometry(0, 0, 44, 24);
    button->setStateWithSize(true, 44, 24);
    ASSERT_TRUE(showAndActivate(form));
    EXPECT_TRUE(knobRestsAt(*button, Qt::RightEdge)) << "not halfway, as a form that has just opened";
}

TEST(ConfirmSwitchButton, AsksOnlyBeforeTurningOn)
{
    ConfirmSwitchButton button;
    button.resize(44, 24);
    int questions = 0;
    QObject::connect(&button, &ConfirmSwitchButton::waitConfirmSignals, &button,
                     [&](bool& confirmed) { confirmed = ++questions > 1; });

    for (const bool expected : {false, true, false}) {
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(button.getChecked(), expected);
    }
    EXPECT_EQ(questions, 2);
}

TEST(ConfirmSwitchButton, MayBeDestroyedWhileItsQuestionIsOpen)
{
    QWidget card;
    auto* button = new ConfirmSwitchButton(&card);
    button->setGeometry(0, 0, 44, 24);
    ASSERT_TRUE(showAndActivate(card));
    QSignalSpy changes(button, &SwitchButton::statusChanged);
    QObject::connect(button, &ConfirmSwitchButton::waitConfirmSignals, &card, [&](bool& confirmed) {
        // The pointer is cleared along with the deletion, so the test can see that the handler
        // ran. The answer is then written after the button is gone.
        delete std::exchange(button, nullptr);
        confirmed = true;
    });

    // Sent to the card's window, as the button is deleted while the click is handled. The point
    // (10, 10) lies within the button.
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(button, nullptr);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(NavBar, SelectsOneButtonAndReportsOnlyPresses)
{
    NavBar bar;
    EXPECT_EQ(bar.addButton("a", ":/resources/icon/appconfig.png", ":/resources/icon/appconfigsel.png"), 0);
    EXPECT_EQ(bar.addButton("b", ":/resources/icon/appabout.png", ":/resources/icon/appaboutsel.png"), 1);
    const QList<QPushButton*> buttons = bar.findChildren<QPushButton*>();
    const auto selection = [&] {
        QString selected;
        // Joins the texts of all highlighted buttons, so two selected at once would give "ab" and
        // fail.
        for (const QPushButton* button : buttons)
            selected += button->styleSheet().contains("#067AFF") ? button->text() : "";
        return selected;
    };
    QSignalSpy presses(&bar, &NavBar::signalNavBtnClicked);

    buttons[1]->click();
    EXPECT_EQ(selection(), "b");
    bar.selectButtonAt(0);
    // With two buttons, neither 2 nor -1 is a valid index, and both calls must leave the bar as it
    // is.
    bar.pressButtonAt(2);
    bar.setButtonText(-1, "x");
    EXPECT_EQ(selection(), "a");
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses[0][0], QVariant(1));
}
