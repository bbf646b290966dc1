#include "device/session/device_services.h"

#include "binder/management_service.h"
#include "binder/service_manager.h"
#include "device/session/folder_sharing.h"
#include "services/files/file_services.h"

#include <QThread>

using namespace Qt::Literals;

DeviceServices::DeviceServices(Context context)
    : m_context(std::move(context))
    , m_settings(m_context.config)
{
}

DeviceServices::~DeviceServices()
{
    m_settings.post(&ConfigManager::setIsVaneDevice, false);
}

void DeviceServices::acquire(const IServiceManager& directory)
{
    constexpr std::array steps{&DeviceServices::acquireSharedFolder, &DeviceServices::readDeviceInfo,
                               &DeviceServices::acquireBackup, &DeviceServices::acquireFlashTransfer};
    for (const auto step : steps) {
        // A device that has fallen silent would hold up a quit for one time-out after another.
        if (QThread::currentThread()->isInterruptionRequested())
            return;
        std::invoke(step, this, directory);
    }
}

template <typename HostObject, typename... Args>
HostObject* DeviceServices::lend(const BinderInterface& service, Args&&... args)
{
    const auto object = makeBinderObject<HostObject>(service.binder(), std::forward<Args>(args)...);
    m_hostObjects.push_back(object);
    return object.data();
}

void DeviceServices::acquireSharedFolder(const IServiceManager& directory)
{
    if (const auto service = directory.getService<ISharedFolderService>(u"sharedFolderService"_s))
        m_folder = std::make_unique<FolderSharing>(service, m_context.config);
}

void DeviceServices::readDeviceInfo(const IServiceManager& directory)
{
    const auto management = directory.getService<IManagementService>(u"management"_s);
    if (!management)
        return;
    const QString capacity = management->getInternalStorageTotalSize();
    const QString version = management->getOsVersion();
    // A call that failed gives an empty text, which must not replace what is known.
    if (!version.isEmpty())
        m_settings.post(&ConfigManager::setDeviceVersion, version);
    if (!capacity.isEmpty())
        m_settings.post(&ConfigManager::setDeviceCapacity, capacity);
}

void DeviceServices::acquireBackup(const IServiceManager& directory)
{
    if (const auto service = directory.getService<IBackupService>(u"backupService"_s))
        service->setProvider(lend<IBackupStorageProvider>(*service, m_context.config));
}

void DeviceServices::acquireFlashTransfer(const IServiceManager& directory)
{
    if (const auto service = directory.getService<IFlashTransferService>(u"flashTransferService"_s))
        service->setProvider(lend<IFlashTransferProvider>(*service, m_context.transferChooser));
}

void DeviceServices::setShareFolder(bool shared)
{
    if (m_folder)
        m_folder->setShareFolder(shared);
}

void DeviceServices::setClipboardEnabled(bool) {}
void DeviceServices::setNotificationEnabled(bool) {}
void DeviceServices::onOsPageFocusChanged(bool) {}
