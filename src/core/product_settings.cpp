#include "core/product_settings.h"

#include "core/paths.h"

#include <QFile>
#include <QSettings>

MissingProductSetting::MissingProductSetting(const QString& key)
    : std::runtime_error(
        QString("\"%1\" is not set in %2").arg(key, ProductSettings::filePath()).toStdString())
{
}

QString ProductSettings::filePath()
{
    const QString own = dataRootDir() + "/product.ini";
    const QString shipped = assetsDirectory() + "/product.ini";
    return !QFile::exists(own) && QFile::exists(shipped) ? shipped : own;
}

QString ProductSettings::value(const QString& key)
{
    // Qt splits a value at its commas.
    return QSettings(filePath(), QSettings::IniFormat).value(key).toStringList().join(", ").trimmed();
}

QString ProductSettings::require(const QString& key)
{
    QString text = value(key);
    if (text.isEmpty())
        throw MissingProductSetting(key);
    return text;
}
