#pragma once

#include "core/config_manager.h"
#include "services/files/file_services.h"
#include "support/binder/binder_session.h"

/// A simulated stick to which the host has handed its three file providers.
class LentFolders {
public:
    /// Shares `folder` and keeps the backups in it.
    explicit LentFolders(const QString& folder, const QJsonObject& stickSettings = {});
    ~LentFolders();

    /// Gives the stick a command and waits for its result.
    QJsonObject run(const QString& command, const QJsonObject& arguments) const;

    BinderSession session;
    ConfigManager config{session.stick.serial()};

    /// Plays the user at the transfer chooser.
    TransferChooser user;
    void userChooses(const QStringList& paths)
    {
        user = [paths](const TransferChoice&) { return paths; };
    }

    QSharedPointer<ISharedFolderProvider> folderProvider;
    QSharedPointer<IBackupStorageProvider> backupProvider;
    QSharedPointer<IFlashTransferProvider> transferProvider;

    // The same three, as the stick sees them.
    const StickBinder shared = session.handedTo("sharedFolderService");
    const StickBinder backups = session.handedTo("backupService");
    const StickBinder transfers = session.handedTo("flashTransferService");
};
