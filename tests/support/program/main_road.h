#pragma once

#include "support/program/running_tarnix.h"
#include "support/stick/simulated_stick.h"

// The steps of a user from a stick in the port to its screen. Each waits for what it needs, so they can be
// strung together. For a test that is about what comes afterwards:
//
//     const SimulatedStick stick({{"mode", "os"}});
//     bindToThisHost(stick);
//     const RunningTarnix tarnix;
//     enterRunningDevice(tarnix);

/// Selects the device's screen in its window.
inline constexpr char kDeviceScreen[] = "os_form #videoRenderPlayerWidget";

/// Opens the product-key page from the first new device's card and types the key.
void enterProductKey(const RunningTarnix& tarnix, const SimulatedStick& stick);
/// Confirms the product key, and answers the question for a name.
void finishAdding(const RunningTarnix& tarnix, const QString& deviceName);
void unlockWithPin(const RunningTarnix& tarnix, const QString& pin);

/// Until a device window shows a picture that the stick sent.
void waitForPicture(const RunningTarnix& tarnix, const QString& screen = kDeviceScreen);
/// Presses Enter on the first attached device's card, and waits for the picture.
void enterRunningDevice(const RunningTarnix& tarnix);
