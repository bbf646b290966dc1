#pragma once

#include <QString>

namespace platform {

struct WindowSystemChoice {
    bool usable = true; ///< False where there is no X11 display to run on, or it does not answer.
    QString note;       ///< What the log or, when not usable, the user should be told.
};

/// Tarnix places its own windows, which Wayland does not allow, so it runs on X11: on a Wayland desktop
/// through Xwayland, also when QT_QPA_PLATFORM asks for Wayland. Other platforms that are asked for, such
/// as offscreen, are left alone. Call before the application object exists.
WindowSystemChoice chooseWindowSystem();

/// False on an X11 desktop without a compositor, where the translucent parts of a window show black.
bool canShowTranslucentWindows();

} // namespace platform
