#pragma once

#include <QString>

class QImage;

/// "Tarnix_<time>.png" in `folder`; empty when the folder is.
QString makeScreenshotFilePath(const QString& folder);
/// "Tarnix_Record_<time>.mp4" in `folder`; empty when the folder is.
QString makeRecordingFilePath(const QString& folder);

/// Where a recording is written until it is complete, in a temporary folder that only this user can enter.
/// Empty, with the reason logged, when there is no such folder.
QString makeRecordingWorkingPath(const QString& finalPath);

/// Replaces whatever is at `finalPath`. On failure the reason is logged and the working file stays.
bool moveRecordingIntoPlace(const QString& workingPath, const QString& finalPath);

/// Leaves no file behind on failure. Thread-safe.
bool saveRotatedPng(const QImage& image, const QString& path, int angle);
