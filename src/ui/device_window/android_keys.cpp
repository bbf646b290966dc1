#include "ui/device_window/android_keys.h"

#include <algorithm>

namespace {

struct Range {
    int first;
    int last;

    bool contains(int value) const { return value >= first && value <= last; }
};

/// Consecutive virtual keys whose device codes are consecutive too.
struct KeyRun {
    Range virtualKeys;
    int firstKeyCode;
};

constexpr KeyRun kKeyRuns[] = {
    {{-3, -3}, 57},    // Alt
    {{-2, -2}, 113},   // Control
    {{-1, -1}, 59},    // Shift
    {{8, 8}, 67},      // Backspace
    {{9, 9}, 61},      // Tab
    {{12, 12}, 28},    // Clear
    {{13, 13}, 66},    // Enter
    {{16, 16}, 59},    // Shift
    {{17, 17}, 113},   // Control
    {{18, 18}, 57},    // Alt
    {{19, 19}, 121},   // Pause
    {{20, 20}, 115},   // Caps Lock
    {{27, 27}, 111},   // Escape
    {{32, 32}, 62},    // Space
    {{33, 34}, 92},    // Page Up, Page Down
    {{35, 35}, 123},   // End
    {{36, 36}, 122},   // Home
    {{37, 37}, 21},    // Left
    {{38, 38}, 19},    // Up
    {{39, 39}, 22},    // Right
    {{40, 40}, 20},    // Down
    {{45, 45}, 124},   // Insert
    {{46, 46}, 112},   // Delete
    {{48, 57}, 7},     // 0 to 9
    {{65, 90}, 29},    // A to Z
    {{96, 105}, 144},  // keypad 0 to 9
    {{106, 106}, 155}, // keypad *
    {{107, 107}, 157}, // keypad +
    {{109, 109}, 156}, // keypad -
    {{110, 110}, 158}, // keypad .
    {{111, 111}, 154}, // keypad /
    {{112, 123}, 131}, // F1 to F12
    {{144, 144}, 143}, // Num Lock
    {{145, 145}, 116}, // Scroll Lock
    {{186, 186}, 74},  // semicolon
    {{187, 187}, 70},  // equals
    {{188, 188}, 55},  // comma
    {{189, 189}, 69},  // minus
    {{190, 190}, 56},  // full stop
    {{191, 191}, 76},  // slash
    {{192, 192}, 68},  // grave accent
    {{219, 219}, 71},  // left bracket
    {{220, 220}, 73},  // backslash
    {{221, 221}, 72},  // right bracket
    {{222, 222}, 75},  // apostrophe
};

constexpr Range kForwardable[] = {{0, 2},   {7, 16},    {19, 22},   {28, 62},   {66, 76},  {82, 82},
                                  {92, 93}, {111, 116}, {121, 124}, {131, 158}, {160, 160}};

} // namespace

int vkToAndroidKeyCode(int virtualKey)
{
    for (const auto& [virtualKeys, firstKeyCode] : kKeyRuns) {
        if (virtualKeys.contains(virtualKey))
            return firstKeyCode + virtualKey - virtualKeys.first;
    }
    return -1;
}

bool isForwardableKeyCode(int keyCode)
{
    return std::ranges::any_of(kForwardable, [keyCode](Range range) { return range.contains(keyCode); });
}
