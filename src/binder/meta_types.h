#pragma once

/// Makes the binder's records known to Qt by name, for queued signals, and lets a QVariant convert
/// what the device sends into them. Called once at start-up.
void initRisterMetaType();
