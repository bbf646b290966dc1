#pragma once

#include "core/tarnix_key.h"

#include <QString>

bool isModifier(TarnixKey key);

/// The modifiers in the order Ctrl, Alt, Shift and then the other keys, joined with " + ".
/// Keys without a name are left out.
QString shortcutText(const QSet<TarnixKey>& keys);
