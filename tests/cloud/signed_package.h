#pragma once

#include <QMap>
#include <QStringList>

/// Contents by relative path.
using PackageFiles = QMap<QString, QByteArray>;

/// The P-256 scalars of tests/vectors/cloud.json, whose public keys the development preset builds in.
QByteArray updateScalar();
QByteArray feedbackScalar();
QByteArray privateKeyDer(const QByteArray& scalar);

/// Adds file_list.json, and signature.bin as `openssl` makes it.
PackageFiles signPackage(PackageFiles files, const QByteArray& scalar = updateScalar());

/// The names are stored as they are, however unsafe. The content of one of the `links` is its target.
QByteArray zipPackage(const PackageFiles& files, const QStringList& links = {});

/// An updater that writes its arguments to `recordPath`, one on each line.
QByteArray recordingUpdater(const QString& recordPath);
