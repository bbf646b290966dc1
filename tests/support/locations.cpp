/*
 * Finds files in the source tree and programs beside the running executable. A vector file that is
 * missing or holds no JSON object ends the test at once through qFatal.
 */
#include "support/locations.h"

#include "platform/process.h"
#include "support/files.h"

#include <QDir>
#include <QJsonDocument>

QString sourcePath(const QString& relative)
{
    return QDir(TARNIX_SOURCE_DIR).filePath(relative);
}

QString programPath(const QString& name)
{
    return QFileInfo(platform::executablePath()).dir().filePath(name);
}

QJsonObject vectorFile(const QString& name)
{
    const QJsonDocument document = QJsonDocument::fromJson(readFile(sourcePath("tests/vectors/" + name)));
    if (!document.isObject())
        qFatal("cannot read the vectors %s", qPrintable(name));
    return document.object();
}
