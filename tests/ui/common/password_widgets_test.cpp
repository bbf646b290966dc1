/*
 * Drives the PIN pad, the pattern grid and the text password field with real pointer and key input
 * and compares the secrets they report. A Secrets object is connected to a widget's signal before
 * the input starts and queues what arrives, and next() hands the entries out in order. Because
 * they queue up, a secret reported by mistake turns up in the next comparison and fails it.
 */
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/frameless.h"
#include "ui/common/pattern_password_widget.h"
#include "ui/common/pin_password_widget.h"
#include "ui/common/string_password_widget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

/// Keeps every secret that a signal carries.
class Secrets : public QObject {
public:
    template <typename Widget>
    Secrets(Widget& widget, void (Widget::*signal)(const safe_bytes&))
    {
        connect(&widget, signal, this, [this](const safe_bytes& secret) { all.append(toByteArray(secret)); });
    }

    // Takes the oldest secret and waits for one if there is none. After a timeout it returns
    // "nothing", so the comparison fails with a readable text instead of taking from an empty
    // list.
    QByteArray next()
    {
        return waitUntil([&] { return !all.isEmpty(); }) ? all.takeFirst() : "nothing";
    }

    QByteArrayList all;
};

// Gives the middle of a key, counted from 0 in rows of three. Key 4 is in column 1 and row 1, so
// it lies at (45 + 110, 107 + 88) = (155, 195).
QPoint padKey(int key)
{
    return {45 + 110 * (key % 3), 107 + 88 * (key / 3)};
}

/// Clicks the ten digit keys in their order on the pad, then the enter key.
void clickThroughPad(const PinPasswordWidget& pad)
{
    // Key 9 is left out because it deletes, so the tenth digit is key 10.
    for (const int key : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
        clickAt(screenPosition(&pad, padKey(key)));
}

// Draws with the real pointer through the dots numbered 1 to 9. The button goes down at the first
// dot and is released after the last, and each change is awaited until Qt reports it.
void drawPattern(const PatternPasswordWidget& grid, const QByteArray& digits)
{
    const auto setButton = [](const char* command, Qt::MouseButtons expected) {
        xdotool({command, "1"});
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::mouseButtons() == expected; }));
    };
    for (const char digit : digits) {
        const int dot = digit - '1';
        // The dots are 101 pixels apart, starting at (49, 49). Digit 6 is dot 5, in column 2 and
        // row 1, so it lies at (251, 150).
        const QPoint at = screenPosition(&grid, QPoint(49, 49) + QPoint(dot % 3, dot / 3) * 101);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        // The X server merges moves for as long as the window manager holds the press back.
        if (!QGuiApplication::mouseButtons())
            setButton("mousedown", Qt::LeftButton);
    }
    setButton("mouseup", Qt::NoButton);
}

} // namespace

TEST(PinPad, TakesFourToSixteenTypedDigits)
{
    PinPasswordWidget pad;
    Secrets pins(pad, &PinPasswordWidget::enterPinPasswordComplete);
    ASSERT_TRUE(showAndActivate(pad));
    pad.setFocus();

    // Return after 999 must report nothing and drop the three digits. Then x is ignored and the
    // backspace takes the 5 away, which leaves 1234.
    xdotool({"type", "999\r12x35\b4\r"});
    EXPECT_EQ(pins.next(), "1234");
    EXPECT_EQ(clippedTexts(pad).join('\n'), "");

    // The pad still holds 1234 after reporting it. The 14 digits typed here would make 18, so the
    // last two are refused.
    xdotool({"type", "56789012345678\r"});
    EXPECT_EQ(pins.next(), "1234567890123456");
}

TEST(PinPad, OffersEveryDigitOnceInAnOrderThatEachResetChanges)
{
    PinPasswordWidget pad;
    pad.setFixedSize(310, 420);
    Secrets pins(pad, &PinPasswordWidget::enterPinPasswordComplete);
    ASSERT_TRUE(showAndActivate(pad));

    QSet<QByteArray> orders;
    for (int round = 0; round < 3; ++round) {
        clickThroughPad(pad);
        const QByteArray order = pins.next();
        EXPECT_TRUE(std::ranges::is_permutation(order, QByteArray("0123456789"))) << order.constData();
        orders.insert(order);
        pad.reset();
    }
    EXPECT_GT(orders.size(), 1);

    QSignalSpy deletions(&pad, &PinPasswordWidget::deleteClicked);
    Secrets changes(pad, &PinPasswordWidget::pinChanged);
    // After the reset there is nothing to delete: the click is still reported, but the PIN must
    // not count as changed.
    QTest::mouseClick(&pad, Qt::LeftButton, {}, padKey(9));
    EXPECT_EQ(deletions.count(), 1);
    EXPECT_TRUE(changes.all.isEmpty());
}

TEST(PatternGrid, ReportsTheDotsDrawnAndPassedOverWithoutDraggingItsWindow)
{
    // Without this, Qt merges the pointer's jumps, which come faster than any hand's.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QWidget window;
    makeFrameless(&window);
    makeDraggable(&window);
    PatternPasswordWidget grid(&window);
    grid.setFixedSize(300, 300);
    Secrets patterns(grid, &PatternPasswordWidget::inputPasswordOverSignal);
    ASSERT_TRUE(showAndActivate(window));
    const QPoint place = screenPosition(&window, {});

    // A dot halfway along a stroke is taken too: from 1 to 3 adds 2, and from 3 to 9 adds 6. A dot
    // counts only once, so in 21314 the stroke from 1 to 3 does not add 2 again and the second 1
    // is dropped. The stroke from 1 to 6 has no dot at its middle.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"139", "12369"}, {"917", "95147"}, {"1672", "1672"}, {"21314", "2134"}, {"123654789", "123654789"},
    };
    drawPattern(grid, "124"); // too short to be reported
    for (const auto& [drawn, expected] : cases) {
        drawPattern(grid, drawn);
        EXPECT_EQ(patterns.next(), expected);
        EXPECT_EQ(clippedTexts(grid).join('\n'), "");
        grid.reset();
    }
    EXPECT_EQ(screenPosition(&window, {}), place);
}

TEST(TextPassword, ReportsFourToSixteenCharactersInUtf8)
{
    useApplicationStyle();
    StringPasswordWidget widget;
    Secrets passwords(widget, &StringPasswordWidget::inputPasswordOverSignal);
    ASSERT_TRUE(showAndActivate(widget));
    widget.setFocus();

    // The three letters are refused and dropped at the first Return. Of the 19 that follow, the
    // field keeps 16, up to p.
    xdotool({"type", "abc\rabcdefghijklmnopqrs\r"});
    EXPECT_EQ(passwords.next(), "abcdefghijklmnop");
    EXPECT_EQ(clippedTexts(widget).join('\n'), "");

    widget.clear();
    // Four characters are enough although they take 3 + 3 + 2 + 1 = 9 bytes in UTF-8, so the
    // minimum counts characters and not bytes.
    child<QLineEdit>(widget)->insert("密码é1");
    clickOn(child<QPushButton>(widget));
    EXPECT_EQ(passwords.next(), "密码é1");
}
