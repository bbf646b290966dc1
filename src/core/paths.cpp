#include "core/paths.h"

#include "core/application_info.h"
#include "core/uuid.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace {

QString mediaDirectory(QStandardPaths::StandardLocation location, const char* notFound,
                       const char* notCreated)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) {
        qWarning() << notFound;
        return {};
    }
    const QString folder = QDir(base).absoluteFilePath(kApplicationName);
    if (!QDir().mkpath(folder)) {
        qWarning() << notCreated << QDir::toNativeSeparators(folder);
        return {};
    }
    return folder;
}

QString executableDirectory()
{
    const QString executable = platform::executablePath();
    if (!executable.isEmpty())
        return QFileInfo(executable).absolutePath();
    qWarning("Failed to resolve application path, fallback to QCoreApplication::applicationDirPath");
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString appDataBaseDir()
{
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QDir::homePath() : base;
}

QString dataRootDir()
{
    return QDir::cleanPath(QDir(appDataBaseDir()).absoluteFilePath(kApplicationName));
}

QString logDir()
{
    return dataRootDir() + "/Tarnix";
}

QString crashDumpDir()
{
    return dataRootDir() + "/crash_dumps";
}

QString defaultBackupDir()
{
    return dataRootDir() + "/Backup";
}

QString configFilePath()
{
    return dataRootDir() + "/config.bin";
}

bool ensureDataDirs()
{
    bool allExist = true;
    for (const QString& folder : {dataRootDir(), logDir(), defaultBackupDir()})
        allExist &= QDir().mkpath(folder);
    return allExist;
}

QString assetsDirectory()
{
    static const QString folder = QDir::cleanPath(executableDirectory() + "/assets");
    return folder;
}

QString screenshotDirectory()
{
    return mediaDirectory(QStandardPaths::PicturesLocation, "system Pictures directory was not found",
                          "failed to create screenshot directory:");
}

QString recordingDirectory()
{
    return mediaDirectory(QStandardPaths::MoviesLocation, "system Movies directory was not found",
                          "failed to create screen recording directory:");
}

bool isDirectoryWritable(const QString& folder)
{
    QFile probe(QDir(folder).filePath(QString(".write_test_%1.tmp").arg(createUuidString())));
    if (folder.isEmpty() || !probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = probe.write("test") > 0 && probe.flush();
    probe.close();
    // By name: a QFile that failed to flush refuses to remove itself, and a full disk would keep the probe.
    return QFile::remove(probe.fileName()) && written;
}
