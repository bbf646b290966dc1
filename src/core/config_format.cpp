#include "core/config_format.h"

#include "core/paths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QFile>

namespace {

constexpr auto kStreamVersion = QDataStream::Qt_6_4;

QByteArray headerFor(const QByteArray& body)
{
    return "TARNCFG1" + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

bool parse(const QByteArray& content, QSettings::SettingsMap& map)
{
    const QByteArray body = content.mid(headerFor({}).size());
    if (!content.startsWith(headerFor(body)))
        return false;

    QDataStream stream(body);
    stream.setVersion(kStreamVersion);
    stream >> map;
    return stream.status() == QDataStream::Ok;
}

bool setAside(const QString& path)
{
    const QString aside = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
    if (!QFile::rename(path, aside)) {
        qCritical() << "the settings file is damaged and cannot be set aside:" << path;
        return false;
    }
    qCritical() << "the settings file is damaged; starting afresh and keeping it as" << aside;
    return true;
}

bool readConfig(QIODevice& device, QSettings::SettingsMap& map)
{
    if (parse(device.readAll(), map))
        return true;
    map.clear();
    return setAside(static_cast<QFileDevice&>(device).fileName());
}

/// QSettings hands over a QSaveFile, which replaces the file only once all of it is on the disk.
bool writeConfig(QIODevice& device, const QSettings::SettingsMap& map)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << map;

    const QByteArray content = headerFor(body) + body;
    return static_cast<QFileDevice&>(device).setPermissions(QFile::ReadOwner | QFile::WriteOwner)
           && device.write(content) == content.size();
}

} // namespace

QSettings::Format registerConfigFormat()
{
    static const QSettings::Format format = [] {
        // Only one Tarnix runs, so a lock that is there now was left by a kill. Qt might wait 30 s for it.
        QFile::remove(configFilePath() + ".lock");
        return QSettings::registerFormat("bin", readConfig, writeConfig);
    }();
    return format;
}
