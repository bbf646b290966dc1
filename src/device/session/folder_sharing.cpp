#include "device/session/folder_sharing.h"

#include "core/config_manager.h"
#include "services/files/file_services.h"

#include <QDebug>

namespace {
/// Lets the device drop what it knows of the old folder.
constexpr std::chrono::milliseconds kReshareDelay{300};
} // namespace

FolderSharing::FolderSharing(QSharedPointer<ISharedFolderService> service, const ConfigManager* config)
    : m_config(config)
    , m_service(std::move(service))
    , m_provider(makeBinderObject<ISharedFolderProvider>(m_service->binder(), config))
{
    m_reshareTimer.setSingleShot(true);
    connect(&m_reshareTimer, &QTimer::timeout, this, [this] {
        if (m_config->getShareFolderState())
            setShareFolder(true);
    });
    connect(config, &ConfigManager::ShareFolderPathChanged, this, &FolderSharing::onPathChanged,
            Qt::QueuedConnection);
    setShareFolder(config->getShareFolderState());
}

FolderSharing::~FolderSharing() = default;

void FolderSharing::setShareFolder(bool shared)
{
    if (shared) {
        m_provider->ensureRegistered();
        qInfo() << "provider new id : " << m_provider->objectId();
        m_service->setProvider(m_provider.data());
        m_offered = true;
    } else if (m_offered) { // else the device has nothing to give back, and would only be held up
        qInfo() << "provider null";
        m_provider->onSharedFolderClosing();
        m_service->setProvider(nullptr);
    }
}

void FolderSharing::onPathChanged()
{
    if (!m_config->getShareFolderState())
        return;
    setShareFolder(false);
    m_reshareTimer.start(kReshareDelay);
}
