#pragma once

#include <QObject>
#include <QTimer>

class ConfigManager;
class OsFormUi;

/// What the buttons of a device window show: their icons, tooltips and availability, which follow the
/// device's settings and the state of the window.
class WindowControls : public QObject {
    Q_OBJECT

public:
    WindowControls(OsFormUi& ui, ConfigManager& config);

    /// Switches all buttons that drive the device. The window's own buttons always work.
    void setControlBtnsEnableState(bool enabled);
    void setInputBlocked(bool blocked);
    void setMaximized(bool maximized);
    void setRecording(bool recording);
    void retranslateUI();

private:
    void setFixedIcons();
    void followSettings();
    void updateAvailability();
    void setAudioMute(bool soundOn);
    void setClipboardIcon(bool shared);
    void setMicRecord(bool recording);
    void setShareFolderIcon(bool shared);
    void setRotateBtnIcon(int angle);
    void setBlinkPhase(bool on);

    OsFormUi& m_ui;
    ConfigManager& m_config;
    QTimer m_blinkTimer;
    bool m_blinkPhase = false;
    bool m_maximized = false;
    bool m_deviceControlsEnabled = true;
    bool m_inputBlocked = false;
};
