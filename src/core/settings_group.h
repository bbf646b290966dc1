#pragma once

#include <QMutex>
#include <QVariantMap>

enum class Kept { InFile, InMemory };

template <typename T>
struct Setting {
    const char* key;
    Kept kept = Kept::InFile;
};

/// One group of config.bin, held in memory and written through. For any thread.
class SettingsGroup {
public:
    explicit SettingsGroup(QString name);

    const QString& name() const { return m_name; }

    /// Takes the values from the file; `defaults` fill its gaps and `overrides` take the place of its own.
    void load(const QVariantMap& defaults, const QVariantMap& overrides);
    /// Removes the group from the file and writes no more until the next load().
    void remove();

    template <typename T>
    T get(Setting<T> setting) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_values.value(setting.key).template value<T>();
    }

    /// False when it had that value already.
    template <typename T>
    bool set(Setting<T> setting, const T& value)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_values.value(setting.key).template value<T>() == value)
            return false;
        store(setting.key, value, setting.kept);
        return true;
    }

private:
    void store(const QString& key, const QVariant& value, Kept kept);

    const QString m_name;
    mutable QMutex m_mutex; ///< guards the members below, and keeps the file in step with them
    QVariantMap m_values;
    bool m_removed = false;
};
