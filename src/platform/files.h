#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

/// Replaces a file all at once and durably, with one that only this user can read.
bool writePrivateFile(const QString& path, QByteArrayView content);

/// Brings to the disk the names of a folder's entries, so that a file created in it, or renamed into it,
/// survives a power cut. True also where the file system keeps no such thing apart.
bool syncFolder(const QString& path);

/// Creates a folder that only this user can enter, or makes an existing one of this user's so.
/// False for a link or for somebody else's folder.
bool ensurePrivateFolder(const QString& path);

/// The bytes that this user may still write on the volume of a folder, or of the nearest folder above it
/// that exists, as one that is still to be made will be.
qint64 availableBytes(const QString& folder);

/// A private folder for sockets and other things that end with the login. Empty when none can be had.
QString runtimeFolder();

/// A private folder of this user's in the system's temporary folder. Empty when none can be had.
QString privateTemporaryFolder(const QString& name);

} // namespace platform
