#pragma once

#include "binder/binder_proxy.h"
#include "services/files/backup_storage_provider.h"
#include "services/files/flash_transfer_provider.h"
#include "services/files/shared_folder_provider.h"

// The device's three file services. All that the host does with one is to hand it a provider, or
// none to take the provider back.

/// "sharedFolderService"
class ISharedFolderService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;
    void setProvider(ISharedFolderProvider* provider) const { invokeRemoteVoid(1, provider); }
};

/// "backupService"
class IBackupService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;
    void setProvider(IBackupStorageProvider* provider) const { invokeRemoteVoid(1, provider); }
};

/// "flashTransferService"
class IFlashTransferService : public BinderProxy {
    Q_OBJECT

public:
    using BinderProxy::BinderProxy;
    void setProvider(IFlashTransferProvider* provider) const { invokeRemoteVoid(1, provider); }
};
