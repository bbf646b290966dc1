#pragma once

class QWidget;

namespace platform {

/// Raises and activates a visible window even though the user is working in another program, which
/// a window manager would otherwise answer with a blinking task-bar entry. On Wayland it can only ask.
void bringToFront(QWidget* window);

} // namespace platform
