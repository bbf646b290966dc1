#pragma once

#include <QString>

/// Empty when the file cannot be read.
QByteArray readFile(const QString& path);

/// Creates the folders on the way. Throws std::runtime_error on failure.
void writeFile(const QString& path, const QByteArray& content);

/// A new empty folder, which goes with the sandbox.
QString makeTempFolder();

/// Bytes that neither repeat nor compress, and are the same for the same seed.
QByteArray noise(qsizetype size, quint32 seed = 1);
