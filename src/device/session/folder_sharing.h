#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QTimer>

class ConfigManager;
class ISharedFolderProvider;
class ISharedFolderService;

/// Offers the user's folder to the device and takes it back, as the settings say. Worker thread.
class FolderSharing : public QObject {
public:
    FolderSharing(QSharedPointer<ISharedFolderService> service, const ConfigManager* config);
    ~FolderSharing() override;

    /// Offers the folder, or takes it back once it has been offered in this session.
    void setShareFolder(bool shared);

private:
    void onPathChanged();

    const ConfigManager* const m_config;
    const QSharedPointer<ISharedFolderService> m_service;
    const QSharedPointer<ISharedFolderProvider> m_provider;
    QTimer m_reshareTimer;
    bool m_offered = false; ///< Once in this session, so that there may be something to take back.
};
