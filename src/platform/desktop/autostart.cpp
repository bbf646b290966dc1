#include "platform/desktop/autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {
namespace {

QString entryPath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/" + name
           + ".desktop";
}

/// A desktop entry unescapes its Exec line twice: once as a value, then as a command line.
QString quotedForExec(QString path)
{
    for (const char* special : {"\\", "\"", "`", "$"})
        path.replace(special, QStringLiteral("\\") + special);
    path.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("%", "%%");
    return '"' + path + '"';
}

bool hasContent(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

} // namespace

bool addLoginEntry(const QString& name, const QString& program, const QStringList& arguments)
{
    const QString command = (QStringList{quotedForExec(program)} + arguments).join(' ');
    const QByteArray entry
        = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
              .arg(name, command)
              .toUtf8();
    const QString path = entryPath(name);
    // This runs at every start, which should not have to wait for the disk.
    if (hasContent(path, entry))
        return true;

    QSaveFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(entry) == entry.size() && file.commit();
}

bool removeLoginEntry(const QString& name)
{
    QFile entry(entryPath(name));
    return !entry.exists() || entry.remove();
}

} // namespace platform
