#pragma once

#include <QSettings>

/// The format of config.bin: a magic text, a checksum, then one serialised map of keys to values.
/// It is written for the owner's eyes only, and a file that cannot be read is set aside.
/// Registered on the first call.
QSettings::Format registerConfigFormat();
