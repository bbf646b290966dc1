#pragma once

#include <QList>
#include <QString>

using ArchiveEntries = QList<std::pair<QString, QByteArray>>;

/// What the feedback server gets out of an archive, in order and without the key entry. It shares no code
/// with the writer: `unzip` unpacks, and OpenSSL decrypts. Throws std::runtime_error.
ArchiveEntries readFeedbackArchive(const QString& path);

/// Decrypts an entry under "client/", and inflates it if it is a log.
QByteArray openEntry(const QString& name, const QByteArray& entry, const QByteArray& ephemeralKeyDer);
