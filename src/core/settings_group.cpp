#include "core/settings_group.h"

#include "core/app_settings.h"

SettingsGroup::SettingsGroup(QString name)
    : m_name(std::move(name))
{
}

void SettingsGroup::load(const QVariantMap& defaults, const QVariantMap& overrides)
{
    const QMutexLocker lock(&m_mutex);
    m_values = defaults;
    m_values.insert(AppSettings::group(m_name));
    m_values.insert(overrides);
    m_removed = false;
}

void SettingsGroup::remove()
{
    const QMutexLocker lock(&m_mutex);
    m_removed = true;
    // A stick chooses its own serial, which may be "log" or "bindDevices". Its keys all lie one level
    // deeper than any of the application's.
    AppSettings::removeSubgroups(m_name);
}

void SettingsGroup::store(const QString& key, const QVariant& value, Kept kept)
{
    m_values.insert(key, value);
    if (kept == Kept::InFile && !m_removed)
        AppSettings::setValue(m_name + '/' + key, value);
}
