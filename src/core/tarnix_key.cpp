#include "core/tarnix_key.h"

#include "core/app_settings.h"

#include <set>

QStringList keysToStoredForm(const QSet<TarnixKey>& keys)
{
    QStringList codes;
    for (const TarnixKey key : std::set(keys.begin(), keys.end()))
        codes.append(QString::number(key));
    return codes;
}

QSet<TarnixKey> keysFromStoredForm(const QStringList& codes)
{
    QSet<TarnixKey> keys;
    for (const QString& code : codes) {
        bool isNumber = false;
        if (const TarnixKey key = code.toInt(&isNumber); isNumber)
            keys.insert(key);
    }
    return keys;
}

QSet<TarnixKey> readExitBindKeys()
{
    return keysFromStoredForm(AppSettings::value(settingsKey::kExitKeys).toStringList());
}

void writeExitBindKeys(const QSet<TarnixKey>& keys)
{
    AppSettings::setValue(settingsKey::kExitKeys, keysToStoredForm(keys));
}
