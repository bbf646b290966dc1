#include "core/config_manager.h"

#include "core/app_settings.h"
#include "core/application_info.h"
#include "core/paths.h"
#include "core/settings_group.h"

#include <QDir>

namespace {

constexpr Setting<QString> kSn{"device/SN"};
constexpr Setting<QString> kSku{"device/SKU"};
constexpr Setting<QString> kName{"device/name"};
constexpr Setting<QString> kVersion{"device/version"};
constexpr Setting<QString> kCapacity{"device/capacity"};
constexpr Setting<bool> kIsVane{"device/isvane"};
constexpr Setting<bool> kCompatibilityMode{"device/CompatibilityMode"};
constexpr Setting<bool> kCompatibilityModeDecided{"device/CompatibilityModeInitState"};
constexpr Setting<bool> kSoundOn{"mute/state"};
constexpr Setting<bool> kMicrophone{"record/state"};
constexpr Setting<bool> kMicrophoneDecided{"record/initState"};
constexpr Setting<bool> kClipboard{"clipboard/state"};
constexpr Setting<bool> kNotifications{"notification/state"};
constexpr Setting<bool> kSharing{"share/state"};
constexpr Setting<QString> kSharePath{"share/path"};
constexpr Setting<QString> kShareChooserPath{"share/defaultPath"};
constexpr Setting<QString> kTransferPath{"transfer/path"};
constexpr Setting<QString> kBackupPath{"backup/path"};
constexpr Setting<bool> kCaptureProtection{"screenshot/state"};
constexpr Setting<bool> kCloseEndsSession{"osclose/type"};
constexpr Setting<bool> kCloseWithoutAsking{"osclose/displayState"};
constexpr Setting<QStringList> kExitKeys{settingsKey::kExitKeys};
constexpr Setting<int> kState{"device/state"};
constexpr Setting<bool> kResetUnconfirmed{"device/resetUnconfirmed"};
constexpr Setting<bool> kNormalShutdown{"normalShutdown", Kept::InMemory};
constexpr Setting<bool> kTransferring{"transferring", Kept::InMemory};
constexpr Setting<bool> kInputBlocked{"inputBlocked", Kept::InMemory};
constexpr Setting<int> kRotateAngle{"rotateAngle", Kept::InMemory};

/// Every other value starts as false, 0 or empty.
QVariantMap defaults()
{
    return {
        {kSoundOn.key, true},
        {kNotifications.key, true},
        {kShareChooserPath.key, QDir::homePath()},
        {kTransferPath.key, QDir::homePath()},
        {kBackupPath.key, AppSettings::value(settingsKey::kDefaultBackupPath, defaultBackupDir())},
        {kNormalShutdown.key, true},
    };
}

} // namespace

ConfigManager::ConfigManager(const QString& group, QObject* parent)
    : QObject(parent)
    , m_values(std::make_unique<SettingsGroup>(group))
{
    loadConfig();
}

ConfigManager::~ConfigManager() = default;

QString ConfigManager::getGroupNum() const
{
    return m_values->name();
}

void ConfigManager::removeConfig()
{
    m_values->remove();
}

void ConfigManager::resetConfig()
{
    removeConfig();
    loadConfig();
}

void ConfigManager::loadConfig()
{
    m_values->load(defaults(), {{kState.key, 0}});

    const QSet<TarnixKey> exitKeys = readExitBindKeys();
    setExitFullScreenKeys(exitKeys.isEmpty() ? QSet{kDefaultExitKey} : exitKeys);
}

QString ConfigManager::getSN() const
{
    return m_values->get(kSn);
}

void ConfigManager::setSN(const QString& sn)
{
    if (m_values->set(kSn, sn))
        emit SNChanged(sn);
}

QString ConfigManager::getSKU() const
{
    return m_values->get(kSku);
}

void ConfigManager::setSKU(const QString& sku)
{
    const QString model = sku.isEmpty() ? kDefaultModelName : sku;
    if (m_values->set(kSku, model))
        emit SKUChanged(model);
}

QString ConfigManager::getDeviceName() const
{
    return m_values->get(kName);
}

void ConfigManager::setDeviceName(const QString& name)
{
    if (m_values->set(kName, name))
        emit DeviceNameChanged(name);
}

QString ConfigManager::getDeviceVersion() const
{
    return m_values->get(kVersion);
}

void ConfigManager::setDeviceVersion(const QString& version)
{
    if (m_values->set(kVersion, version))
        emit DeviceVersionChanged(version);
}

QString ConfigManager::getDeviceCapacity() const
{
    return m_values->get(kCapacity);
}

void ConfigManager::setDeviceCapacity(const QString& capacity)
{
    if (m_values->set(kCapacity, capacity))
        emit DeviceCapacityChanged(capacity);
}

bool ConfigManager::IsVaneDevice() const
{
    return m_values->get(kIsVane);
}

void ConfigManager::setIsVaneDevice(bool on)
{
    if (m_values->set(kIsVane, on))
        emit IsVaneDeviceChanged(on);
}

bool ConfigManager::getCompatibilityMode() const
{
    return m_values->get(kCompatibilityMode);
}

void ConfigManager::setCompatibilityMode(bool on)
{
    m_values->set(kCompatibilityModeDecided, true);
    if (m_values->set(kCompatibilityMode, on))
        emit CompatibilityModeChanged(on);
}

bool ConfigManager::getCompatibilityModeInitState() const
{
    return m_values->get(kCompatibilityModeDecided);
}

bool ConfigManager::getMuteState() const
{
    return m_values->get(kSoundOn);
}

void ConfigManager::setMuteState(bool on)
{
    if (m_values->set(kSoundOn, on))
        emit MuteStateChanged(on);
}

bool ConfigManager::getRecordState() const
{
    return m_values->get(kMicrophone);
}

void ConfigManager::setRecordState(bool on)
{
    if (m_values->set(kMicrophone, on))
        emit RecordStateChanged(on);
}

bool ConfigManager::getRecordInitState() const
{
    return m_values->get(kMicrophoneDecided);
}

void ConfigManager::setRecordInitState(bool on)
{
    if (m_values->set(kMicrophoneDecided, on))
        emit RecordInitStateChanged(on);
}

bool ConfigManager::getClipboardState() const
{
    return m_values->get(kClipboard);
}

void ConfigManager::setClipboardState(bool on)
{
    if (!isTarnVaneInputBlocked() && m_values->set(kClipboard, on))
        emit ClipboardStateChanged(on);
}

bool ConfigManager::getNotificationState() const
{
    return m_values->get(kNotifications);
}

void ConfigManager::setNotificationState(bool on)
{
    if (m_values->set(kNotifications, on))
        emit NotificationStateChanged(on);
}

bool ConfigManager::getShareFolderState() const
{
    return m_values->get(kSharing);
}

void ConfigManager::setShareFolderState(bool on)
{
    if (m_values->set(kSharing, on))
        emit ShareFolderStateChanged(on);
}

QString ConfigManager::getShareFolderPath() const
{
    return m_values->get(kSharePath);
}

void ConfigManager::setShareFolderPath(const QString& path)
{
    if (m_values->set(kSharePath, path))
        emit ShareFolderPathChanged(path);
}

QString ConfigManager::getShareFolderDefaultPath() const
{
    return m_values->get(kShareChooserPath);
}

void ConfigManager::setShareFolderDefaultPath(const QString& path)
{
    if (m_values->set(kShareChooserPath, path))
        emit ShareFolderDefaultPathChanged(path);
}

QString ConfigManager::getTransferPath() const
{
    return m_values->get(kTransferPath);
}

void ConfigManager::setTransferPath(const QString& path)
{
    if (m_values->set(kTransferPath, path))
        emit TransferPathChanged(path);
}

QString ConfigManager::getBackupPath() const
{
    return m_values->get(kBackupPath);
}

void ConfigManager::setBackupPath(const QString& path)
{
    if (m_values->set(kBackupPath, path))
        emit BackupPathChanged(path);
}

bool ConfigManager::getScreenshotState() const
{
    return m_values->get(kCaptureProtection);
}

void ConfigManager::setScreenshotState(bool on)
{
    if (m_values->set(kCaptureProtection, on))
        emit ScreenshotStateChanged(on);
}

bool ConfigManager::getosCloseType() const
{
    return m_values->get(kCloseEndsSession);
}

void ConfigManager::setosCloseType(bool on)
{
    if (m_values->set(kCloseEndsSession, on))
        emit osCloseTypeChanged(on);
}

bool ConfigManager::getosCloseDisplayState() const
{
    return m_values->get(kCloseWithoutAsking);
}

void ConfigManager::setosCloseDisplayState(bool on)
{
    if (m_values->set(kCloseWithoutAsking, on))
        emit osCloseDisplayStateChanged(on);
}

QSet<TarnixKey> ConfigManager::getExitFullScreenKeys() const
{
    return keysFromStoredForm(m_values->get(kExitKeys));
}

void ConfigManager::setExitFullScreenKeys(const QSet<TarnixKey>& keys)
{
    if (m_values->set(kExitKeys, keysToStoredForm(keys)))
        emit ExitFullScreenKeysChanged(keys);
}

int ConfigManager::getDeviceState() const
{
    return m_values->get(kState);
}

void ConfigManager::setDeviceState(int state)
{
    if (m_values->set(kState, state))
        emit DeviceStateChanged(state);
}

bool ConfigManager::isFactoryResetUnconfirmed() const
{
    return m_values->get(kResetUnconfirmed);
}

void ConfigManager::setFactoryResetUnconfirmed(bool unconfirmed)
{
    m_values->set(kResetUnconfirmed, unconfirmed);
}

bool ConfigManager::getNormalShutdownState() const
{
    return m_values->get(kNormalShutdown);
}

void ConfigManager::setNormalShutdownState(bool on)
{
    if (m_values->set(kNormalShutdown, on))
        emit NormalShutdownStateChanged(on);
}

bool ConfigManager::isOsTransferStart() const
{
    return m_values->get(kTransferring);
}

void ConfigManager::setOsTransferStart(bool on)
{
    if (m_values->set(kTransferring, on))
        emit OsTransferStartChanged(on);
}

bool ConfigManager::isTarnVaneInputBlocked() const
{
    return m_values->get(kInputBlocked);
}

void ConfigManager::setTarnVaneInputBlocked(bool on)
{
    if (m_values->set(kInputBlocked, on))
        emit TarnVaneInputBlockedChanged(on);
}

int ConfigManager::getRotateAngle() const
{
    return m_values->get(kRotateAngle);
}

void ConfigManager::setRotateAngle(int angle)
{
    if (m_values->set(kRotateAngle, angle))
        emit RotateAngleChanged(angle);
}

void ConfigManager::resetRotateAngle(bool quiet)
{
    m_values->set(kRotateAngle, quiet ? -1 : 0);
    if (!quiet)
        emit RotateAngleChanged(0);
}
