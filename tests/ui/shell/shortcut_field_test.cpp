/*
 * Records shortcuts in a PressedKeyLineEdit and compares its text, the stored keys and the number
 * of keySetChanged signals. A click arms the field, key events from xdotool or QTest feed it, and
 * losing the focus marks the end. xdotool types into the active window, so SetUp has to activate
 * the window first.
 */
#include "core/app_settings.h"
#include "support/desktop.h"
#include "support/widgets/widget_checks.h"
#include "ui/common/shortcut_text.h"
#include "ui/device_window/android_keys.h"
#include "ui/shell/pressed_key_line_edit.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Keys = QSet<TarnixKey>;

class ShortcutField : public testing::Test {
protected:
    void SetUp() override
    {
        // Lets the window itself take the focus, so that the field does not start with it and a
        // click beside the field takes it away.
        window.setFocusPolicy(Qt::StrongFocus);
        window.resize(400, 300);
        field.setGeometry(10, 10, 300, 36);
        window.setFocus();
        ASSERT_TRUE(showAndActivate(window));
    }

    /// Arms the field, sends it real key events, and waits until it has finished recording.
    [[nodiscard]] bool record(const QString& xdotoolCommands)
    {
        arm();
        xdotool(xdotoolCommands.split(' '));
        return waitUntil([this] { return !field.hasFocus(); });
    }

    void arm()
    {
        QTest::mouseClick(&field, Qt::LeftButton);
        ASSERT_TRUE(field.hasFocus());
    }

    QWidget window;
    PressedKeyLineEdit field{&window};
    QSignalSpy changes{&field, &PressedKeyLineEdit::keySetChanged};
};

TEST_F(ShortcutField, RecordsModifiersAndOneKey)
{
    EXPECT_EQ(field.text(), "F11");
    EXPECT_EQ(AppSettings::value(settingsKey::kExitText), "F11");
    // Until something is recorded, the text has a default but the stored key set is empty.
    EXPECT_EQ(readExitBindKeys(), Keys());

    // The cases share one field, each starting from the shortcut before. Q wins over W because it
    // went down first, and modifiers alone clear the shortcut.
    const struct {
        QString input;
        QString text;
        Keys keys;
    } cases[] = {
        {"key shift+ctrl+F5", "Ctrl + Shift + F5", {16, 17, 116}},
        {"key shift+a", "Shift + A", {16, 65}},
        {"keydown q keydown w keyup w keyup q", "Q", {81}},
        {"key ctrl+Tab", "Ctrl + Tab", {17, 9}},
        {"key ctrl+shift", "", {}},
    };
    for (const auto& [input, text, keys] : cases) {
        changes.clear();
        ASSERT_TRUE(record(input));
        EXPECT_EQ(field.text(), text);
        EXPECT_EQ(readExitBindKeys(), keys) << qPrintable(input);
        EXPECT_EQ(changes.size(), 1) << qPrintable(input);
    }
}

TEST_F(ShortcutField, IgnoresKeysThatCouldNeverLeaveFullScreen)
{
    for (const QString key : {"Super_L", "Menu", "XF86AudioPlay"}) {
        ASSERT_TRUE(record("key " + key));
        EXPECT_EQ(field.text(), "F11") << qPrintable(key);
    }
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(ShortcutField, LeavingItCancelsARecording)
{
    QWidget otherWindow;
    const std::function<void()> waysToLeave[] = {
        [this] { QTest::mouseClick(&field, Qt::LeftButton); },
        [this] {
            QTest::mouseClick(&window, Qt::LeftButton, {}, {200, 200});
        },
        [&] { otherWindow.show(); },
    };
    for (const auto& leave : waysToLeave) {
        arm();
        QTest::keyPress(&field, Qt::Key_Alt);
        QTest::keyPress(&field, Qt::Key_Control);
        // Shown in a fixed order, though Alt went down first.
        EXPECT_EQ(field.text(), "Ctrl + Alt +");
        leave();
        // hasFocus is also false when just the window is inactive; focusWidget shows that the
        // field itself gave up the focus.
        EXPECT_TRUE(waitUntil([this] { return window.focusWidget() != &field; }));
        EXPECT_EQ(field.text(), "F11");
    }
    EXPECT_EQ(changes.size(), 0);
}

TEST(ShortcutText, NamesEveryKeyThatCanBeRecorded)
{
    for (TarnixKey key = -3; key < 256; ++key)
        EXPECT_EQ(shortcutText({key}).isEmpty(), vkToAndroidKeyCode(key) < 0) << key;
    // The set is unordered, yet the modifiers come out in a fixed order, and 103 is named while
    // 108 is not.
    EXPECT_EQ(shortcutText({16, -1, -3, 17, 103, 108}), "Ctrl + Alt + Shift + Num 7");
}

} // namespace
