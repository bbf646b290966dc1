#pragma once

#include <QImage>

/// A file with the QR code of `text`, made by qrencode with the given options.
QString qrFile(const QByteArray& text, const QStringList& options = {});

/// What a camera sees of a QR code: tilted, and small in a noisy picture. No code for an empty text.
QImage cameraView(const QByteArray& text, QSize size = {1280, 720});

/// Answers the next file dialog with `path`, or cancels it if that is empty.
void chooseFile(const QString& path);
