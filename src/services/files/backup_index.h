#pragma once

#include "platform/confined_folder.h"

/// The file "Tarnix-Backup.repo", which names the repositories of a backup folder. All devices
/// share it, so it is only ever merged into. Thread-safe; failures throw std::system_error.
class BackupIndex {
public:
    explicit BackupIndex(platform::ConfinedFolder folder);

    /// False for what is no single name, and for the names of the index's own files.
    static bool isValidRepoId(const QString& id);

    /// Empty when the index is missing, unreadable or damaged.
    QStringList load() const;

    /// Appends those of `ids` that the index lacks, drops the repositories whose folders have gone,
    /// and returns the result. The file is replaced all at once, and a damaged one is set aside.
    QStringList merge(const QStringList& ids) const;

private:
    std::optional<QStringList> read() const;
    void write(const QStringList& ids) const;
    bool hasGone(const QString& id) const;

    platform::ConfinedFolder m_folder;
};
