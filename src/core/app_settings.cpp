#include "core/app_settings.h"

#include "core/config_format.h"
#include "core/paths.h"
#include "platform/files.h"

#include <QDebug>
#include <QDir>

namespace {

/// Qt shares the file's content between all QSettings objects of a path, under a lock of its own.
QSettings openSettings()
{
    return QSettings(configFilePath(), registerConfigFormat());
}

bool save(QSettings& settings)
{
    QDir().mkpath(dataRootDir());
    settings.sync();
    // Qt syncs the new file before it takes the old one's name, but not the folder that holds the name.
    if (settings.status() == QSettings::NoError && platform::syncFolder(dataRootDir()))
        return true;
    qCritical() << "failed to write the settings file" << settings.fileName();
    return false;
}

} // namespace

QVariant AppSettings::value(const QString& key, const QVariant& fallback)
{
    return openSettings().value(key, fallback);
}

QVariantMap AppSettings::group(const QString& name)
{
    QSettings settings = openSettings();
    settings.beginGroup(name);
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

bool AppSettings::setValue(const QString& key, const QVariant& value)
{
    QSettings settings = openSettings();
    settings.setValue(key, value);
    return save(settings);
}

bool AppSettings::removeSubgroups(const QString& name)
{
    if (name.isEmpty()) // to Qt, that means everything
        return false;
    QSettings settings = openSettings();
    settings.beginGroup(name);
    for (const QString& key : settings.allKeys()) {
        if (key.contains('/'))
            settings.remove(key);
    }
    return save(settings);
}
