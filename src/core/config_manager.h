#pragma once

#include "core/tarnix_key.h"

#include <QObject>

#include <memory>

class SettingsGroup;

/// The values of ConfigManager::getDeviceState().
namespace deviceState {
inline constexpr int kOffline = 16;
inline constexpr int kBound = 17;
inline constexpr int kUnbound = 18;
} // namespace deviceState

/// The settings of one device: the group of config.bin that its serial names. For any thread.
///
/// A setter does nothing when the value stays the same. Otherwise it writes the file at once and then
/// emits the value's signal on the calling thread.
class ConfigManager : public QObject {
    Q_OBJECT

public:
    explicit ConfigManager(const QString& group, QObject* parent = nullptr);
    ~ConfigManager() override;

    QString getGroupNum() const;

    /// Removes the group from the file. Until resetConfig(), setters change the values in memory only.
    void removeConfig();
    /// Removes the group and starts again from the defaults, without change signals for them.
    void resetConfig();

    // Identity

    QString getSN() const;
    void setSN(const QString& sn);
    /// An empty model name is replaced by the default one.
    QString getSKU() const;
    void setSKU(const QString& sku);
    QString getDeviceName() const;
    void setDeviceName(const QString& name);
    QString getDeviceVersion() const;
    void setDeviceVersion(const QString& version);
    QString getDeviceCapacity() const;
    void setDeviceCapacity(const QString& capacity);
    /// Whether the device runs the agent.
    bool IsVaneDevice() const;
    void setIsVaneDevice(bool on);
    bool getCompatibilityMode() const;
    void setCompatibilityMode(bool on);
    /// Whether the compatibility mode has ever been set.
    bool getCompatibilityModeInitState() const;

    // What the device may use

    /// True means that the sound is on.
    bool getMuteState() const;
    void setMuteState(bool on);
    /// Whether the microphone is lent to the device, and whether that has ever been decided.
    bool getRecordState() const;
    void setRecordState(bool on);
    bool getRecordInitState() const;
    void setRecordInitState(bool on);
    /// The switch cannot be moved while the agent blocks input.
    bool getClipboardState() const;
    void setClipboardState(bool on);
    bool getNotificationState() const;
    void setNotificationState(bool on);
    bool getShareFolderState() const;
    void setShareFolderState(bool on);
    QString getShareFolderPath() const;
    void setShareFolderPath(const QString& path);
    /// Where the choosers of the shared folder and of a transfer start.
    QString getShareFolderDefaultPath() const;
    void setShareFolderDefaultPath(const QString& path);
    QString getTransferPath() const;
    void setTransferPath(const QString& path);
    QString getBackupPath() const;
    void setBackupPath(const QString& path);

    // The device window

    /// Whether the window is kept out of screen captures.
    bool getScreenshotState() const;
    void setScreenshotState(bool on);
    /// Whether closing the window ends the session, and whether the user wants no question about it.
    bool getosCloseType() const;
    void setosCloseType(bool on);
    bool getosCloseDisplayState() const;
    void setosCloseDisplayState(bool on);
    QSet<TarnixKey> getExitFullScreenKeys() const;
    void setExitFullScreenKeys(const QSet<TarnixKey>& keys);

    /// Set while a factory reset may have erased the stick without its word for it; the next contact tells.
    bool isFactoryResetUnconfirmed() const;
    void setFactoryResetUnconfirmed(bool unconfirmed);

    // Values that start afresh with every run

    /// One of `deviceState`, or 0 until it is known.
    int getDeviceState() const;
    void setDeviceState(int state);
    bool getNormalShutdownState() const;
    void setNormalShutdownState(bool on);
    /// Whether a screen session is starting or running.
    bool isOsTransferStart() const;
    void setOsTransferStart(bool on);
    bool isTarnVaneInputBlocked() const;
    void setTarnVaneInputBlocked(bool on);
    int getRotateAngle() const;
    void setRotateAngle(int angle);
    /// Quietly to -1, which means unknown, or else to 0 with the change signal.
    void resetRotateAngle(bool quiet);

    // News of the agent, on its way from the session to the device window

    void notifyTarnVaneUiReady(int mappedPort, const QString& apiKey)
    {
        emit TarnVaneUiReady(mappedPort, apiKey);
    }
    void notifyTarnVaneUiStopped() { emit TarnVaneUiStopped(); }
    void notifyTarnVaneLogin() { emit TarnVaneLogin(); }
    void notifyTarnVaneLogout() { emit TarnVaneLogout(); }

signals:
    void SNChanged(const QString& sn);
    void SKUChanged(const QString& sku);
    void DeviceNameChanged(const QString& name);
    void DeviceVersionChanged(const QString& version);
    void DeviceCapacityChanged(const QString& capacity);
    void IsVaneDeviceChanged(bool on);
    void CompatibilityModeChanged(bool on);
    void MuteStateChanged(bool on);
    void RecordStateChanged(bool on);
    void RecordInitStateChanged(bool on);
    void ClipboardStateChanged(bool on);
    void NotificationStateChanged(bool on);
    void ShareFolderStateChanged(bool on);
    void ShareFolderPathChanged(const QString& path);
    void ShareFolderDefaultPathChanged(const QString& path);
    void TransferPathChanged(const QString& path);
    void BackupPathChanged(const QString& path);
    void ScreenshotStateChanged(bool on);
    void osCloseTypeChanged(bool on);
    void osCloseDisplayStateChanged(bool on);
    void ExitFullScreenKeysChanged(const QSet<TarnixKey>& keys);
    void DeviceStateChanged(int state);
    void NormalShutdownStateChanged(bool on);
    void OsTransferStartChanged(bool on);
    void TarnVaneInputBlockedChanged(bool on);
    void RotateAngleChanged(int angle);

    void TarnVaneUiReady(int mappedPort, const QString& apiKey);
    void TarnVaneUiStopped();
    void TarnVaneLogin();
    void TarnVaneLogout();

private:
    void loadConfig();

    const std::unique_ptr<SettingsGroup> m_values;
};
