#pragma once

#include <QString>

/// APPDATA, else the system's folder for application data, else the home folder.
QString appDataBaseDir();
/// Holds the settings, the bindings and the folders below. These functions create nothing.
QString dataRootDir();
QString logDir();
QString crashDumpDir();
QString defaultBackupDir();
QString configFilePath();

/// Creates the data root, the log folder and the default backup folder. True when all three exist.
bool ensureDataDirs();

/// The folder "assets" beside the executable.
QString assetsDirectory();

/// The folder "Tarnix" among the user's pictures or videos, created when missing. Empty on failure.
QString screenshotDirectory();
QString recordingDirectory();

/// Finds out by writing a file there and removing it again.
bool isDirectoryWritable(const QString& folder);
