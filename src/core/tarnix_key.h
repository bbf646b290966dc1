#pragma once

#include <QSet>
#include <QStringList>

/// One key of the shortcut that leaves full screen, as a virtual-key code.
/// -1, -2 and -3 stand for Shift, Control and Alt, as 16, 17 and 18 do.
using TarnixKey = int;

inline constexpr TarnixKey kDefaultExitKey = 122; // F11

/// The stored form of a shortcut: decimal codes in ascending order. Reading skips what is no number.
QStringList keysToStoredForm(const QSet<TarnixKey>& keys);
QSet<TarnixKey> keysFromStoredForm(const QStringList& codes);

/// The application-wide shortcut; empty when none is stored.
QSet<TarnixKey> readExitBindKeys();
void writeExitBindKeys(const QSet<TarnixKey>& keys);
