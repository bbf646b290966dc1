#pragma once

#include <QString>

/// The choice, in a close question or a settings page, that keeps the window running out of sight: hidden to
/// the tray where there is one (`AppSignals::isTrayAvailable`), else minimised.
QString keepRunningChoice();
