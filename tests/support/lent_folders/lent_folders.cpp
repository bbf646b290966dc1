/*
 * Sets up a configuration that points at one folder, builds the three file providers on the
 * session's binder, and registers each with its service on the stick.
 */
#include "support/lent_folders/lent_folders.h"

LentFolders::LentFolders(const QString& folder, const QJsonObject& stickSettings)
    : session(stickSettings)
{
    config.setShareFolderPath(folder);
    config.setShareFolderState(true);
    config.setBackupPath(folder);
    userChooses({folder});

    folderProvider = makeBinderObject<ISharedFolderProvider>(session.binder, &config);
    backupProvider = makeBinderObject<IBackupStorageProvider>(session.binder, &config);
    // The lambda reads `user` at each call, so a later userChooses takes effect without a new
    // provider.
    transferProvider = makeBinderObject<IFlashTransferProvider>(
        session.binder, [this](const TransferChoice& choice) { return user(choice); }, &config);

    if (!session.services)
        throw std::runtime_error("the stick did not answer for its service manager");
    session.services->getService<ISharedFolderService>("sharedFolderService")
        ->setProvider(folderProvider.data());
    session.services->getService<IBackupService>("backupService")->setProvider(backupProvider.data());
    session.services->getService<IFlashTransferService>("flashTransferService")
        ->setProvider(transferProvider.data());
}

LentFolders::~LentFolders()
{
    // Members are destroyed in reverse order, the providers before the session. Closing the binder
    // first ends its traffic while the providers still exist.
    session.binder->close();
}

QJsonObject LentFolders::run(const QString& command, const QJsonObject& arguments) const
{
    return session.stick.controlWhileRunning(command, arguments);
}
