#pragma once

namespace platform {

/// Tarnix places its own windows, which Wayland does not allow, so it prefers X11 (or XWayland) unless
/// the user has chosen otherwise. Call before the application object exists.
void chooseWindowSystem();

/// False on an X11 desktop without a compositor, where the translucent parts of a window show black.
bool canShowTranslucentWindows();

} // namespace platform
