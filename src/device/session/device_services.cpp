#include "device/session/device_services.h"

#include "binder/management_service.h"
#include "binder/service_manager.h"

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
    readDeviceInfo(directory);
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

void DeviceServices::setShareFolder(bool) {}
void DeviceServices::setClipboardEnabled(bool) {}
void DeviceServices::setNotificationEnabled(bool) {}
void DeviceServices::onOsPageFocusChanged(bool) {}
