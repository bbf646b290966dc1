#include "platform/desktop/virtual_keys.h"
#include "ui/device_window/android_keys.h"
#include "ui/device_window/frm_key_board.h"
#include "ui/device_window/window_fixture.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QtEndian>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

class Keyboard : public testing::Test {
protected:
    Keyboard()
    {
        QObject::connect(keyboard, &FrmKeyBoard::KeyBoardPress, &window,
                         [this](int code, char action, uint8_t* time) {
                             keys.emplace_back(code, action);
                             times.push_back(qFromLittleEndian<qint64>(time));
                         });
        QObject::connect(keyboard, &FrmKeyBoard::PressedShortcutKey, &window, [this] { ++shortcuts; });
    }

    void send(QEvent::Type type, int key, quint32 scanCode = 0, Qt::KeyboardModifiers modifiers = {},
              bool repeat = false)
    {
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0, {}, repeat);
        QCoreApplication::sendEvent(&window, &event);
    }

    QObject window;
    FrmKeyBoard* keyboard = new FrmKeyBoard(&window);
    std::vector<KeyAction> keys;
    std::vector<qint64> times;
    int shortcuts = 0;
};

TEST(VirtualKeys, NameTheKeyWhateverItTypes)
{
    const struct {
        int key;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
        int deviceCode;
    } cases[] = {
        {Qt::Key_A, 38, {}, 65, 29},
        {0x0424, 38, {}, 65, 29}, // the same key in a Cyrillic layout
        {Qt::Key_Exclam, 10, Qt::ShiftModifier, 49, 8},
        {Qt::Key_Exclam, 0, Qt::ShiftModifier, 49, 8},
        {Qt::Key_Meta, 64, Qt::ShiftModifier, 18, 57}, // Alt, while Shift is held
        {Qt::Key_Control, 105, {}, 17, 113},
        {Qt::Key_7, 79, Qt::KeypadModifier, 103, 151},
        {Qt::Key_Home, 79, Qt::KeypadModifier, 36, 122},
        {Qt::Key_F11, 0, {}, 122, 141},
        {Qt::Key_F13, 0, {}, 124, -1},
        {Qt::Key_Super_L, 133, {}, 91, -1},
        {Qt::Key_VolumeUp, 123, {}, 0, -1},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        EXPECT_EQ(platform::virtualKeyCode(event), c.virtualKey) << c.key;
        EXPECT_EQ(vkToAndroidKeyCode(c.virtualKey), c.deviceCode) << c.key;
    }
}

TEST(VirtualKeys, ReachNoneOfTheDevicesSystemKeys)
{
    for (int key = -3; key < 256; ++key) {
        const int code = vkToAndroidKeyCode(key);
        EXPECT_EQ(isForwardableKeyCode(code), code != -1) << key;
    }
    for (const int homeBackCallVolumePower : {3, 4, 5, 24, 25, 26, 85, 159, 161})
        EXPECT_FALSE(isForwardableKeyCode(homeBackCallVolumePower));
}

TEST_F(Keyboard, SendsOneDownAndOneUpForAHeldKey)
{
    send(QEvent::KeyRelease, Qt::Key_B);
    send(QEvent::KeyPress, Qt::Key_A);
    send(QEvent::KeyRelease, Qt::Key_A, 0, {}, true);
    send(QEvent::KeyPress, Qt::Key_A, 0, {}, true);
    send(QEvent::KeyPress, Qt::Key_A);
    send(QEvent::KeyRelease, Qt::Key_A);
    EXPECT_THAT(keys, ElementsAre(KeyAction{29, 1}, KeyAction{29, 2}));
}

TEST_F(Keyboard, ReleasesAKeypadKeyThatChangedItsMeaningWhileHeld)
{
    send(QEvent::KeyPress, Qt::Key_7, 79, Qt::KeypadModifier);
    send(QEvent::KeyRelease, Qt::Key_Home, 79, Qt::KeypadModifier);
    EXPECT_THAT(keys, ElementsAre(KeyAction{151, 1}, KeyAction{151, 2}));
}

TEST_F(Keyboard, ShortcutIsOneOrdinaryKeyWithExactlyItsModifiers)
{
    const struct {
        QSet<TarnixKey> bound;
        std::vector<int> pressed;
        int fires;
    } cases[] = {
        {{122}, {Qt::Key_F11}, 1},
        {{17, 75}, {Qt::Key_Control, Qt::Key_K}, 1},
        {{-2, -1, 75}, {Qt::Key_Shift, Qt::Key_Control, Qt::Key_K}, 1},
        {{17, 75}, {Qt::Key_Control, Qt::Key_Shift, Qt::Key_K}, 0},
        {{17, 16}, {Qt::Key_Control, Qt::Key_Shift}, 0},
        {{74, 75}, {Qt::Key_J, Qt::Key_K}, 0},
        {{17, 91}, {Qt::Key_Control, Qt::Key_Meta}, 0},
        {{}, {Qt::Key_F11}, 0},
    };
    for (const auto& c : cases) {
        shortcuts = 0;
        keyboard->setBindKeys(c.bound);
        for (const int key : c.pressed)
            send(QEvent::KeyPress, key);
        keyboard->releaseAllKeys();
        EXPECT_EQ(shortcuts, c.fires) << testing::PrintToString(c.pressed);
    }
}

TEST_F(Keyboard, ShortcutLeavesNoKeyDownOnTheDevice)
{
    keyboard->setBindKeys({17, 75});
    send(QEvent::KeyPress, Qt::Key_Control);
    send(QEvent::KeyPress, Qt::Key_K);
    EXPECT_THAT(std::exchange(keys, {}), UnorderedElementsAre(KeyAction{113, 1}, KeyAction{39, 1},
                                                              KeyAction{113, 2}, KeyAction{39, 2}));
    send(QEvent::KeyRelease, Qt::Key_K);
    send(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_THAT(keys, IsEmpty());
}

TEST_F(Keyboard, NavigationKeyIsAWholeStrokeOfFiftyMilliseconds)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    keyboard->sendVirtualKey(FrmKeyBoard::Home);
    ASSERT_THAT(keys, ElementsAre(KeyAction{1, 1}, KeyAction{1, 2}));
    EXPECT_GE(times[0], before);
    EXPECT_EQ(times[1], times[0] + 50);
}

} // namespace
