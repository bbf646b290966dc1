#pragma once

class QKeyEvent;

namespace platform {

/// The virtual-key code of a key event: the numbering of the stored exit shortcut (16 Shift, 65 A,
/// 122 F11, ...). It names the key itself, so it does not change with Shift or the keyboard layout.
/// Only the keypad follows Num Lock, between digits and cursor keys. 0 for a key without a code.
int virtualKeyCode(const QKeyEvent& event);

} // namespace platform
