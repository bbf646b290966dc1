/*
 * Names screenshots and recordings by the current time and puts the finished files in place. A
 * recording has its final path first, then a working path built from it, and moves from one to the
 * other at the end.
 */
#include "media/capture_files.h"

#include "media/video_geometry.h"
#include "platform/files.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QSaveFile>

namespace {

constexpr char kWorkingFolderName[] = "TarnixRecording";

QString timestampedPath(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        return {};
    // Milliseconds keep apart two captures made within the same second.
    return QDir(folder).filePath(pattern.arg(QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz")));
}

} // namespace

QString makeScreenshotFilePath(const QString& folder)
{
    return timestampedPath(folder, "Tarnix_%1.png");
}

QString makeRecordingFilePath(const QString& folder)
{
    return timestampedPath(folder, "Tarnix_Record_%1.mp4");
}

QString makeRecordingWorkingPath(const QString& finalPath)
{
    const QString folder = platform::privateTemporaryFolder(kWorkingFolderName);
    if (folder.isEmpty()) {
        qInfo() << "failed to create recording working directory:"
                << QDir::toNativeSeparators(QDir::temp().filePath(kWorkingFolderName));
        return {};
    }
    // The whole final name is kept, so `a.mp4` is written as `a.mp4.recording`.
    return QDir(folder).filePath(QString("%1.recording").arg(QFileInfo(finalPath).fileName()));
}

bool moveRecordingIntoPlace(const QString& workingPath, const QString& finalPath)
{
    const QString folder = QFileInfo(finalPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qInfo() << "create final recording directory failed:" << folder;
        return false;
    }
    // `QFile::rename` and `QFile::copy` do not overwrite, so an older file has to go first.
    if (QFile::exists(finalPath) && !QFile::remove(finalPath)) {
        qInfo() << "remove existing final recording file failed:" << finalPath;
        return false;
    }
    if (QFile::rename(workingPath, finalPath))
        return true;

    if (!QFile::copy(workingPath, finalPath)) {
        qInfo() << "finalize recording file failed:" << workingPath << "->" << finalPath;
        return false;
    }
    // The recording is already in place here, so a working file that stays behind does not count
    // as a failure.
    if (!QFile::remove(workingPath))
        qInfo() << "remove working recording file after copy failed:" << workingPath;
    return true;
}

bool saveRotatedPng(const QImage& image, const QString& path, int angle)
{
    QSaveFile file(path);
    // `commit` runs only after the steps before it succeed; without it `QSaveFile` discards what
    // was written and leaves an existing file at `path` as it was.
    return file.open(QIODevice::WriteOnly) && rotatedImage(image, angle).save(&file, "PNG") && file.commit();
}
