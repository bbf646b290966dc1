/*
 * Translates a key event into a virtual-key code in two stages. The kernel's key number, taken
 * from the scan code, is looked up first because it names the physical key whatever the layout.
 * Only a key that finds no code there goes by Qt's key value, which depends on layout, Shift and
 * Num Lock. Both stages compute runs of neighbouring codes and leave the rest to the tables.
 */
#include "platform/desktop/virtual_keys.h"

#include <QKeyEvent>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <span>
#include <string_view>

namespace platform {
namespace {

// X11 and Wayland both report the kernel's key number plus this offset.
constexpr int kScanCodeOffset = 8;
// Doubles as the mark for "not found", so no table may use 0 as a real code.
constexpr int kNone = 0;
constexpr int kF1 = 112;
constexpr int kKeypad0 = 96;

struct Mapping {
    int key;
    int code;
};

/// Keys that lie side by side from `firstKey` on, and whose code is their capital letter or digit.
struct KeyRow {
    int firstKey;
    std::string_view codes;
};

constexpr KeyRow kKeyRows[] = {
    {KEY_1, "1234567890"},
    {KEY_Q, "QWERTYUIOP"},
    {KEY_A, "ASDFGHJKL"},
    {KEY_Z, "ZXCVBNM"},
};

// The keypad's digits and decimal point are left to key(), which knows the state of Num Lock.
// clang-format off
constexpr Mapping kKernelKeys[] = {
    {KEY_BACKSPACE, 8}, {KEY_TAB, 9}, {KEY_ENTER, 13}, {KEY_KPENTER, 13},
    {KEY_LEFTSHIFT, 16}, {KEY_RIGHTSHIFT, 16}, {KEY_LEFTCTRL, 17}, {KEY_RIGHTCTRL, 17},
    {KEY_LEFTALT, 18}, {KEY_RIGHTALT, 18}, {KEY_PAUSE, 19}, {KEY_CAPSLOCK, 20}, {KEY_ESC, 27},
    {KEY_SPACE, 32}, {KEY_PAGEUP, 33}, {KEY_PAGEDOWN, 34}, {KEY_END, 35}, {KEY_HOME, 36},
    {KEY_LEFT, 37}, {KEY_UP, 38}, {KEY_RIGHT, 39}, {KEY_DOWN, 40}, {KEY_INSERT, 45}, {KEY_DELETE, 46},
    {KEY_LEFTMETA, 91}, {KEY_RIGHTMETA, 92}, {KEY_COMPOSE, 93},
    {KEY_KPASTERISK, 106}, {KEY_KPPLUS, 107}, {KEY_KPCOMMA, 108}, {KEY_KPMINUS, 109}, {KEY_KPSLASH, 111},
    {KEY_F1, 112}, {KEY_F2, 113}, {KEY_F3, 114}, {KEY_F4, 115}, {KEY_F5, 116}, {KEY_F6, 117},
    {KEY_F7, 118}, {KEY_F8, 119}, {KEY_F9, 120}, {KEY_F10, 121}, {KEY_F11, 122}, {KEY_F12, 123},
    {KEY_NUMLOCK, 144}, {KEY_SCROLLLOCK, 145},
    {KEY_SEMICOLON, 186}, {KEY_EQUAL, 187}, {KEY_COMMA, 188}, {KEY_MINUS, 189}, {KEY_DOT, 190},
    {KEY_SLASH, 191}, {KEY_GRAVE, 192}, {KEY_LEFTBRACE, 219}, {KEY_BACKSLASH, 220},
    {KEY_RIGHTBRACE, 221}, {KEY_APOSTROPHE, 222},
};

// Looked up before kQtKeys for keypad keys, because the same character means another key there:
// `*` is 106 on the keypad, but the 8 key in kQtKeys. The decimal key types a comma in some
// layouts, so both characters give 110.
constexpr Mapping kQtKeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
    {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

// Characters typed with Shift lead back to the key that bears them on a US keyboard, so `;` and
// `:` both give 186. Letters, digits and function keys are absent because fromQtKey() computes
// them.
constexpr Mapping kQtKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16}, {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18}, {Qt::Key_AltGr, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35}, {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39},
    {Qt::Key_Down, 40}, {Qt::Key_Print, 44}, {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91}, {Qt::Key_Super_L, 91}, {Qt::Key_Super_R, 92}, {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    {')', '0'}, {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'},
    {'%', '5'}, {'^', '6'}, {'&', '7'}, {'*', '8'}, {'(', '9'},
    {';', 186}, {':', 186}, {'=', 187}, {'+', 187}, {',', 188}, {'<', 188}, {'-', 189}, {'_', 189},
    {'.', 190}, {'>', 190}, {'/', 191}, {'?', 191}, {'`', 192}, {'~', 192}, {'[', 219}, {'{', 219},
    {'\\', 220}, {'|', 220}, {']', 221}, {'}', 221}, {'\'', 222}, {'"', 222},
};
// clang-format on

int lookUp(std::span<const Mapping> table, int key)
{
    const auto found = std::ranges::find(table, key, &Mapping::key);
    return found == table.end() ? kNone : found->code;
}

int fromKernelKey(int key)
{
    for (const auto& [firstKey, codes] : kKeyRows) {
        // Scan code 26 arrives as key 18. KEY_Q is 16, so this is index 2 of its row, `E`, with
        // code 69. An event without a scan code arrives as -8, which matches neither a row nor a
        // table entry.
        if (key >= firstKey && key < firstKey + std::ssize(codes))
            return codes[static_cast<size_t>(key - firstKey)];
    }
    return lookUp(kKernelKeys, key);
}

int fromQtKey(int key, bool onKeypad)
{
    // Qt's values for digits and capital letters are their ASCII codes, which are the virtual-key
    // codes too. The keypad's digits have their own run: 7 gives 96 + 55 - 48 = 103.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return onKeypad ? kKeypad0 + key - Qt::Key_0 : key;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    // kKernelKeys ends at F12, so F13 to F24 get their codes here, 124 to 135.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return kF1 + key - Qt::Key_F1;
    // Keypad keys missing from the keypad table fall through to the general one. With Num Lock
    // off, the keypad's 7 comes as Key_Home and gives 36.
    const int keypadCode = onKeypad ? lookUp(kQtKeypadKeys, key) : kNone;
    return keypadCode != kNone ? keypadCode : lookUp(kQtKeys, key);
}

} // namespace

int virtualKeyCode(const QKeyEvent& event)
{
    // nativeVirtualKey() is of no use here: it is a keysym, which changes with Shift.
    const int code = fromKernelKey(static_cast<int>(event.nativeScanCode()) - kScanCodeOffset);
    return code != kNone ? code : fromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

} // namespace platform
