#pragma once

#include "support/stick/simulated_stick.h"

// A stick is new unless its settings say otherwise:
//     SimulatedStick owned({{"password", "2580"}});   // "passwordType" is "pin", or "pattern" or "text"
//     SimulatedStick inviting({{"password", "2580"}, {"addKey", "123456"}});

/// As the user would type it, in hexadecimal.
QString productKeyOf(const SimulatedStick& stick);

/// Gives both sides a binding without any dialog or USB traffic, so in any mode, and lists the stick among
/// the bound devices of the settings.
void bindToThisHost(const SimulatedStick& stick);
