#include "device/session/device_services.h"

#include "binder/management_service.h"
#include "binder/service_manager.h"
#include "core/shown_text.h"
#include "device/session/command_channel.h"
#include "device/session/folder_sharing.h"
#include "device/session/session_exports.h"
#include "services/files/file_services.h"
#include "services/peripherals/agent_bridge.h"
#include "services/peripherals/camera_service.h"
#include "services/peripherals/clipboard_sync.h"
#include "services/peripherals/notification_sync.h"
#include "services/peripherals/persist_log.h"

#include <QThread>

using namespace Qt::Literals;

namespace {

/// The agent works through the clipboard and listens through the microphone. The microphone is
/// switched on only the first time.
void adoptAgentDevice(ConfigManager* config)
{
    config->setIsVaneDevice(true);
    if (!config->getRecordInitState()) {
        config->setRecordInitState(true);
        config->setRecordState(true);
    }
    config->setClipboardState(true);
}

} // namespace

DeviceServices::DeviceServices(Context context)
    : m_context(std::move(context))
    , m_settings(m_context.config)
{
}

DeviceServices::~DeviceServices()
{
    m_context.exports.setPersistLogService(nullptr);
    m_settings.post(&ConfigManager::setIsVaneDevice, false);
}

void DeviceServices::acquire(const IServiceManager& directory)
{
    constexpr std::array steps{
        &DeviceServices::acquireSharedFolder,  &DeviceServices::readDeviceInfo,
        &DeviceServices::acquireClipboard,     &DeviceServices::acquireCamera,
        &DeviceServices::acquirePersistLog,    &DeviceServices::acquireBackup,
        &DeviceServices::acquireFlashTransfer, &DeviceServices::acquireNotifications,
        &DeviceServices::acquireAgent,
    };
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
    // Both are shown on one line, and kept in the settings.
    const QString capacity = shownLine(management->getInternalStorageTotalSize());
    const QString version = shownLine(management->getOsVersion());
    // A call that failed gives an empty text, which must not replace what is known.
    if (!version.isEmpty())
        m_settings.post(&ConfigManager::setDeviceVersion, version);
    if (!capacity.isEmpty())
        m_settings.post(&ConfigManager::setDeviceCapacity, capacity);
}

void DeviceServices::acquireClipboard(const IServiceManager& directory)
{
    const qint64 handle = directory.getService(u"clipboardService"_s);
    if (handle == kNoObjectId)
        return;
    m_clipboard = makeBinderObject<IClipboardService>(directory.binder(), handle, m_context.config);
    auto* ctrl = lend<IClipboardCtrl>(*m_clipboard);
    m_settings.forward(ctrl, &IClipboardCtrl::enableClipboard, &ConfigManager::setClipboardState);
    m_clipboard->setCtrlCallback(ctrl);
}

void DeviceServices::acquireCamera(const IServiceManager& directory)
{
    const auto service = directory.getService<ICamService>(u"cameraService"_s);
    if (!service)
        return;
    auto* ctrl = lend<ICamCtrl>(*service, m_context.config);
    connect(ctrl, &ICamCtrl::h264DataReady, m_context.channel.camera, &CameraCmdHandler::onRecvH264Packet,
            Qt::QueuedConnection);
    service->setCtrlCallback(ctrl, true);
}

void DeviceServices::acquirePersistLog(const IServiceManager& directory)
{
    m_context.exports.setPersistLogService(directory.getService<IPersistLogService>(u"persistLog"_s));
}

void DeviceServices::acquireBackup(const IServiceManager& directory)
{
    if (const auto service = directory.getService<IBackupService>(u"backupService"_s))
        service->setProvider(lend<IBackupStorageProvider>(*service, m_context.config));
}

void DeviceServices::acquireFlashTransfer(const IServiceManager& directory)
{
    if (const auto service = directory.getService<IFlashTransferService>(u"flashTransferService"_s))
        service->setProvider(
            lend<IFlashTransferProvider>(*service, m_context.transferChooser, m_context.config));
}

void DeviceServices::acquireNotifications(const IServiceManager& directory)
{
    m_notifications = directory.getService<INotificationService>(u"notificationService"_s);
    if (!m_notifications)
        return;
    auto* ctrl = lend<INotificationCtrl>(*m_notifications, m_context.config);
    connect(ctrl, &INotificationCtrl::sendNotification, this, &DeviceServices::notificationReceived);
    connect(ctrl, &INotificationCtrl::removeNotification, this, &DeviceServices::notificationRemoved);
    m_notifications->setCtrlCallback(ctrl);
    m_notifications->enableClientNotification(false);
}

void DeviceServices::acquireAgent(const IServiceManager& directory)
{
    const auto service = directory.getService<ITarnvaneService>(u"tarnvaneService"_s);
    if (!service)
        return;
    m_settings.post(&adoptAgentDevice);
    auto* callback = lend<ITarnvaneCallback>(*service, m_context.exports.network);
    m_settings.forward(callback, &ITarnvaneCallback::sigUiReady, &ConfigManager::notifyTarnVaneUiReady);
    m_settings.forward(callback, &ITarnvaneCallback::sigUiStopped, &ConfigManager::notifyTarnVaneUiStopped);
    m_settings.forward(callback, &ITarnvaneCallback::sigLogin, &ConfigManager::notifyTarnVaneLogin);
    m_settings.forward(callback, &ITarnvaneCallback::sigLogout, &ConfigManager::notifyTarnVaneLogout);
    service->setCallback(callback);
}

void DeviceServices::setShareFolder(bool shared)
{
    if (m_folder)
        m_folder->setShareFolder(shared);
}

void DeviceServices::setClipboardEnabled(bool enabled)
{
    if (m_clipboard)
        m_clipboard->enableClientClipboard(enabled);
}

void DeviceServices::setNotificationEnabled(bool enabled)
{
    if (m_notifications)
        m_notifications->enableClientNotification(enabled);
}

void DeviceServices::onOsPageFocusChanged(bool focused)
{
    if (m_clipboard)
        m_clipboard->onOsPageFocusChangeSlot(focused);
}
