/*
 * Answers the device's calls on the backup folder and keeps m_repos, the list of its repositories,
 * in step with the index file. Ids travel in a circle: repoIds() takes them from m_repos,
 * BackupIndex::merge() joins them with the stored ones, and setRepos() rebuilds m_repos from the
 * result. When the configured path changes, m_folder and m_repos are replaced together under
 * m_mutex; openBackupRepo() uses neither and reads the path from the settings.
 */
#include "services/files/backup_storage_provider.h"

#include "core/config_manager.h"
#include "core/log_text.h"
#include "core/uuid.h"
#include "platform/durable_file.h"
#include "platform/files.h"
#include "services/files/backup_index.h"
#include "services/files/blob_storage_provider.h"
#include "services/files/call_failure.h"

#include <QStorageInfo>

using platform::ConfinedFolder;
using platform::ConfinedPath;

const InterfaceTable IBackupStorageProvider::kTable{
    .descriptor = "f37c2d00650b1c20019ddf102a50855bbb9e99856be972464fcd1c4e11a1ecc4",
    .functions = {
        {1, &IBackupStorageProvider::getBackupRepoList},
        {2, &IBackupStorageProvider::openBackupRepo},
        {3, &IBackupStorageProvider::createBackupRepo},
        {4, &IBackupStorageProvider::getTotalAvailableSpace},
        {5, &IBackupStorageProvider::getBackupFolderPath},
    },
};

namespace {

std::optional<BackupRepoMetadata> describeRepo(const ConfinedFolder& folder, const QString& id)
{
    if (!BackupIndex::isValidRepoId(id))
        return std::nullopt;
    const ConfinedPath path = ConfinedPath() / id;
    const std::optional<platform::EntryInfo> entry = folder.tryInfo(path);
    if (!entry || !entry->isFolder)
        return std::nullopt;

    BackupRepoMetadata repo;
    // This is the figure of the whole volume, so repositories on one disk share it and their
    // values must not be added up.
    repo.availableBytes = QStorageInfo(folder.hostPath(path)).bytesAvailable();
    repo.id = id;
    repo.modifiedTime = entry->modifiedTime;
    return repo;
}

} // namespace

IBackupStorageProvider::IBackupStorageProvider(QSharedPointer<VBinder> binder, const ConfigManager* config)
    : BinderHostObject(binder, kTable)
    , m_config(config)
    , m_blobStores(binder)
{
    connect(config, &ConfigManager::BackupPathChanged, this, &IBackupStorageProvider::reInitRepo);
    loadRepoIndex();
}

IBackupStorageProvider::~IBackupStorageProvider()
{
    saveRepoIndex();
}

BackupRepoList IBackupStorageProvider::getBackupRepoList()
{
    qInfo() << "get backup repo list";
    const std::lock_guard lock(m_mutex);
    // A successful save has already refreshed m_repos, including ids that other devices put in the
    // index. If it fails with A and B in the index and B and C in memory, the device still sees A,
    // B and C, since setRepos() drops the second B.
    if (!saveRepoIndex())
        setRepos(BackupIndex(m_folder).load()
                 + repoIds()); // a full or read-only disk can still be restored from
    return m_repos;
}

QSharedPointer<IBlobStorageProvider> IBackupStorageProvider::openBackupRepo(const QString& id)
{
    qInfo() << "open backup repo : " << logText(id);
    if (!BackupIndex::isValidRepoId(id))
        throw std::invalid_argument("unusable repository id");
    return m_blobStores.create<IBlobStorageProvider>(
        BlobRepository{ConfinedFolder(m_config->getBackupPath()), ConfinedPath() / id});
}

BackupRepoMetadata IBackupStorageProvider::createBackupRepo()
{
    const QString id = createUuidString();
    const ConfinedPath path = ConfinedPath() / id;
    qInfo() << "create new repo : " << logText(id);

    const std::lock_guard lock(m_mutex);
    try {
        m_folder.ensureFolder(path);
    } catch (const std::system_error&) {
        return failCall(
            qWarning() << "append repo dir : create repo path failed(Unable to create directory)");
    }

    // A repository that the index does not name would never be found again.
    const BackupRepoMetadata repo = describeRepo(m_folder, id).value();
    // The entry goes into m_repos first because saveRepoIndex() takes the ids to merge from there.
    m_repos.items.append(repo);
    if (!saveRepoIndex()) {
        // When the merge throws, setRepos() has not run, so the new entry is still the last one.
        m_repos.items.removeLast();
        m_folder.removeEmptyFolder(path);
        throw std::runtime_error("the new repository could not be entered in the index");
    }
    qInfo() << "create backup repo dir success";
    return repo;
}

qint64 IBackupStorageProvider::getTotalAvailableSpace()
{
    const std::lock_guard lock(m_mutex);
    return platform::availableBytes(m_folder.root());
}

QString IBackupStorageProvider::getBackupFolderPath()
{
    const std::lock_guard lock(m_mutex);
    // An empty string tells the caller that the folder does not exist at present.
    return m_folder.tryInfo({}) ? m_folder.root() : QString();
}

void IBackupStorageProvider::reInitRepo()
{
    const std::lock_guard lock(m_mutex);
    // The save comes first, while m_folder is still the old folder; loadRepoIndex() then replaces
    // it. A failed save is logged and does not hold up the move.
    saveRepoIndex();
    loadRepoIndex();
}

void IBackupStorageProvider::loadRepoIndex()
{
    m_folder = ConfinedFolder(m_config->getBackupPath());
    try {
        platform::DurableFile::removeAbandoned(m_folder, {});
    } catch (const std::system_error& error) {
        qWarning() << "Left-over files of the backup index stay:" << logText(error.what());
    }
    // Without this, setRepos() would find the records of the previous folder and carry their
    // figures over to a repository of the same id in the new one.
    m_repos.items.clear();
    setRepos(BackupIndex(m_folder).load());
}

bool IBackupStorageProvider::saveRepoIndex()
{
    qInfo() << "save all repo to file";
    try {
        setRepos(BackupIndex(m_folder).merge(repoIds()));
        return true;
    } catch (const std::system_error& error) {
        qCritical() << "save backup failed : " << logText(error.what());
        return false;
    }
}

void IBackupStorageProvider::setRepos(QStringList ids)
{
    ids.removeDuplicates();
    const QList<BackupRepoMetadata> known = std::exchange(m_repos.items, {});
    for (const QString& id : ids) {
        // Known ids are looked up as well, since this tells whether the folder is still there. A
        // repository first listed with 500 bytes free goes on reporting 500 even if current now
        // says 300.
        const std::optional<BackupRepoMetadata> current = describeRepo(m_folder, id);
        if (!current) {
            qWarning() << "init backup reop failed = cannot find repo dir:"
                       << logText(m_folder.root() + '/' + id);
            continue;
        }
        // The device keeps seeing the figures of the moment when the entry was made.
        const auto earlier = std::ranges::find(known, id, &BackupRepoMetadata::id);
        m_repos.items.append(earlier == known.end() ? *current : *earlier);
    }
}

QStringList IBackupStorageProvider::repoIds() const
{
    QStringList ids;
    for (const BackupRepoMetadata& repo : m_repos.items)
        ids.append(repo.id);
    return ids;
}
