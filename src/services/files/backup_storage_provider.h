#pragma once

#include "binder/binder_host_object.h"
#include "binder/child_objects.h"
#include "platform/confined_folder.h"
#include "services/files/backup_metadata.h"

#include <mutex>

class ConfigManager;
class IBlobStorageProvider;

/// Lends the device the backup folder: it lists, creates and opens the repositories in it.
class IBackupStorageProvider : public BinderHostObject {
    Q_OBJECT

public:
    /// `config` must outlive the endpoint's session.
    IBackupStorageProvider(QSharedPointer<VBinder> binder, const ConfigManager* config);
    ~IBackupStorageProvider() override;

private:
    static const InterfaceTable kTable;

    BackupRepoList getBackupRepoList();
    QSharedPointer<IBlobStorageProvider> openBackupRepo(const QString& id);
    BackupRepoMetadata createBackupRepo();
    qint64 getTotalAvailableSpace();
    QString getBackupFolderPath();

    /// Moves on to the folder that the settings name now. Open blob stores stay where they are.
    void reInitRepo();

    // These need m_mutex held.
    void loadRepoIndex();
    bool saveRepoIndex();
    void setRepos(QStringList ids);
    QStringList repoIds() const;

    const ConfigManager* const m_config;
    ChildObjects m_blobStores;

    std::mutex m_mutex; ///< Guards the folder and its list.
    platform::ConfinedFolder m_folder;
    BackupRepoList m_repos;
};
