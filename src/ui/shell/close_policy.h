#pragma once

#include "core/app_settings.h"

/// What closing the main window does. The settings page and the window's own question both edit it.
namespace closePolicy {

inline constexpr char kQuitKey[] = "closeType";
inline constexpr char kNoRemindKey[] = "closeDisplayState";

/// Otherwise the window goes to the tray.
inline bool quits()
{
    return AppSettings::value(kQuitKey, false).toBool();
}

inline bool asksFirst()
{
    return !AppSettings::value(kNoRemindKey, false).toBool();
}

} // namespace closePolicy
