#pragma once

#include <QString>

/// Also the file name of the desktop application.
inline constexpr char kApplicationName[] = "Tarnix";

/// The model name of a stick that reports none.
inline constexpr char kDefaultModelName[] = "Tarnix K7";

QString applicationVersion();
