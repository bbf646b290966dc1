#pragma once

namespace platform {

/// A window manager that is slow to take a window onto the screen may do so after the program has hidden
/// it again: the program's unmapping found nothing to take down, and the window stays mapped, unseen by Qt,
/// where it takes the pointer's clicks, also when it is wholly transparent. Once this is called, such a
/// window is taken down again as soon as the X server tells that it was mapped. Does nothing off X11. Call
/// once the application object exists; it lasts as long as that.
void keepHiddenWindowsHidden();

} // namespace platform
