#pragma once

#include <QVariantMap>

/// The keys of config.bin, for any thread. A change reaches the file before the call returns.
/// Application-wide keys stand at the top level; a device's group belongs to its ConfigManager.
class AppSettings {
public:
    static QVariant value(const QString& key, const QVariant& fallback = {});
    /// All values below a group, by their keys inside it.
    static QVariantMap group(const QString& name);

    /// False, with a log line, when the file could not be written.
    static bool setValue(const QString& key, const QVariant& value);
    /// Removes the groups below `name`, but neither a key of that name nor the keys directly below it.
    static bool removeSubgroups(const QString& name);
};

/// The application-wide keys that more than one folder uses.
namespace settingsKey {
inline constexpr char kDefaultBackupPath[] = "backup/defualtPath";
inline constexpr char kExitKeys[] = "exit/bindKey";
inline constexpr char kExitText[] = "exit/text";
inline constexpr char kLogState[] = "log/state";
} // namespace settingsKey
