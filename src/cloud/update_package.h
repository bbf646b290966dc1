#pragma once

#include <QString>

/// Nothing in a package can be trusted before it is unpacked and verified, so what it may cost is bounded.
struct PackageLimits {
    qint64 maxBytes = qint64(2) << 30; ///< as downloaded, and again as unpacked
    int maxEntries = 50'000;
};

/// The folder that an update is downloaded to, unpacked in and started from.
QString updateTempDir();
void removeUpdateTempDir();

/// Unpacks a zip archive into plain files and folders, none of them executable. Throws std::runtime_error
/// for an archive that cannot be read whole, an entry that cannot be written, a link, a name that leaves
/// the folder, and beyond the limits.
void extractPackage(const QString& packagePath, const QString& folder, const PackageLimits& limits = {});
