#include "ui/device_window/window_controls.h"

#include "core/config_manager.h"
#include "ui/device_window/os_form_ui.h"

#include <QPushButton>

using namespace std::chrono_literals;

namespace {

constexpr auto kBlinkInterval = 500ms;
constexpr int kIconSize = 16;
constexpr int kNavigationIconSize = 8;
constexpr int kSidebarIconSize = 12;
constexpr int kChatIconSize = 20;

void setIcon(QPushButton* button, const char* normal, const char* disabled = nullptr, int size = kIconSize)
{
    const QString path = ":/resources/icon/os_control/%1.png";
    QIcon icon(path.arg(normal));
    if (disabled)
        icon.addFile(path.arg(disabled), {}, QIcon::Disabled, QIcon::Off);
    button->setIcon(icon);
    button->setIconSize({size, size});
}

} // namespace

WindowControls::WindowControls(OsFormUi& ui, ConfigManager& config)
    : m_ui(ui)
    , m_config(config)
{
    m_blinkTimer.setInterval(kBlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { setBlinkPhase(!m_blinkPhase); });

    setFixedIcons();
    followSettings();
    setRecording(false);
    setMaximized(false);
}

void WindowControls::setControlBtnsEnableState(bool enabled)
{
    m_deviceControlsEnabled = enabled;
    updateAvailability();
}

void WindowControls::setInputBlocked(bool blocked)
{
    m_inputBlocked = blocked;
    updateAvailability();
}

void WindowControls::setMaximized(bool maximized)
{
    m_maximized = maximized;
    setIcon(m_ui.maxButton, maximized ? "osmin" : "osmax");
    retranslateUI();
}

void WindowControls::setRecording(bool recording)
{
    if (recording) {
        setBlinkPhase(true);
        m_blinkTimer.start();
    } else {
        m_blinkTimer.stop();
        setIcon(m_ui.screenRecordButton, "screen_recording", "screen_recording_disable");
    }
}

void WindowControls::retranslateUI()
{
    for (const auto& navigation : {m_ui.menuNavigation, m_ui.sidebarNavigation}) {
        navigation.back->setToolTip(tr("返回"));
        navigation.home->setToolTip(tr("主页"));
        navigation.recentTasks->setToolTip(tr("切换任务"));
    }
    m_ui.powerButton->setToolTip(tr("关机"));
    m_ui.rebootButton->setToolTip(tr("重启"));
    m_ui.rotateButton->setToolTip(tr("旋转屏幕"));
    m_ui.helpButton->setToolTip(tr("常见问题"));
    m_ui.maxButton->setToolTip(m_maximized ? tr("还原") : tr("最大化"));
    m_ui.miniButton->setToolTip(tr("最小化"));
    m_ui.closeButton->setToolTip(tr("关闭"));
    m_ui.sidebarShowButton->setToolTip(tr("显示侧边栏"));
    m_ui.sidebarHideButton->setToolTip(tr("隐藏侧边栏"));
    m_ui.fullScreenButton->setToolTip(tr("全屏"));
    m_ui.screenCaptureButton->setToolTip(tr("截屏"));
    m_ui.screenRecordButton->setToolTip(tr("录屏"));
    m_ui.mediamenuButton->setToolTip(tr("相册"));
    m_ui.audioButton->setToolTip(tr("播放声音"));
    m_ui.clipboardButton->setToolTip(tr("剪切板"));
    m_ui.micButton->setToolTip(tr("麦克风"));
    m_ui.fileButton->setToolTip(tr("共享文件夹"));
    m_ui.tarnVaneChatButton->setToolTip(tr("TarnVane"));
}

void WindowControls::setFixedIcons()
{
    for (const auto& navigation : {m_ui.menuNavigation, m_ui.sidebarNavigation}) {
        setIcon(navigation.back, "os_back", "os_back_disable", kNavigationIconSize);
        setIcon(navigation.home, "os_home", "os_home_disable", kNavigationIconSize);
        setIcon(navigation.recentTasks, "os_taskManager", "os_taskManager_disable", kNavigationIconSize);
    }
    setIcon(m_ui.powerButton, "ospower", "ospower_disable");
    setIcon(m_ui.rebootButton, "osreboot", "osreboot_disable");
    setIcon(m_ui.helpButton, "oshelp", "oshelp_disable");
    setIcon(m_ui.miniButton, "osmini");
    setIcon(m_ui.sidebarShowButton, "showSideBar", nullptr, kSidebarIconSize);
    setIcon(m_ui.sidebarHideButton, "hideSideBar", nullptr, kSidebarIconSize);
    setIcon(m_ui.fullScreenButton, "osFullScreen", "osFullScreen_disable");
    setIcon(m_ui.screenCaptureButton, "screenshot", "screenshot_disable");
    setIcon(m_ui.mediamenuButton, "photo_album", "photo_album_disable");
    setIcon(m_ui.tarnVaneChatButton, "tarnvane_chat", nullptr, kChatIconSize);
}

void WindowControls::followSettings()
{
    setShareFolderIcon(m_config.getShareFolderState());
    setClipboardIcon(m_config.getClipboardState());
    setAudioMute(m_config.getMuteState());
    setMicRecord(m_config.getRecordState());
    setRotateBtnIcon(0);
    m_ui.tarnVaneChatButton->setVisible(m_config.IsVaneDevice());

    connect(&m_config, &ConfigManager::ShareFolderStateChanged, this, &WindowControls::setShareFolderIcon);
    connect(&m_config, &ConfigManager::ClipboardStateChanged, this, &WindowControls::setClipboardIcon);
    connect(&m_config, &ConfigManager::MuteStateChanged, this, &WindowControls::setAudioMute);
    connect(&m_config, &ConfigManager::RecordStateChanged, this, &WindowControls::setMicRecord);
    connect(&m_config, &ConfigManager::RotateAngleChanged, this, &WindowControls::setRotateBtnIcon);
    connect(&m_config, &ConfigManager::IsVaneDeviceChanged, m_ui.tarnVaneChatButton, &QWidget::setVisible);
}

void WindowControls::updateAvailability()
{
    for (const auto& navigation : {m_ui.menuNavigation, m_ui.sidebarNavigation}) {
        for (QPushButton* button : {navigation.back, navigation.home, navigation.recentTasks})
            button->setEnabled(m_deviceControlsEnabled);
    }
    for (QPushButton* button : {m_ui.powerButton, m_ui.rebootButton, m_ui.audioButton, m_ui.fileButton,
                                m_ui.rotateButton, m_ui.micButton, m_ui.fullScreenButton,
                                m_ui.screenCaptureButton, m_ui.screenRecordButton, m_ui.mediamenuButton})
        button->setEnabled(m_deviceControlsEnabled);
    m_ui.clipboardButton->setEnabled(m_deviceControlsEnabled && !m_inputBlocked);
}

void WindowControls::setAudioMute(bool soundOn)
{
    setIcon(m_ui.audioButton, soundOn ? "os_Audio" : "os_AudioMute", "os_Audio_disable");
}

void WindowControls::setClipboardIcon(bool shared)
{
    setIcon(m_ui.clipboardButton, shared ? "os_Clipboard" : "os_Clipboard_close", "os_Clipboard_disable");
}

void WindowControls::setMicRecord(bool recording)
{
    const char* off = m_config.getRecordInitState() ? "os_MicClose" : "os_Mic";
    setIcon(m_ui.micButton, recording ? "os_MicRecor" : off, "os_Mic_disable");
}

void WindowControls::setShareFolderIcon(bool shared)
{
    setIcon(m_ui.fileButton, shared ? "shareFloderOpen" : "osfile", "osfile_disable");
}

void WindowControls::setRotateBtnIcon(int angle)
{
    if (angle == 0)
        setIcon(m_ui.rotateButton, "rotateV_check", "osrotate_disable");
    else if (angle == 90 || angle == 270)
        setIcon(m_ui.rotateButton, angle == 90 ? "rotateH_check90" : "rotateH_check270", "osrotate_disable");
}

void WindowControls::setBlinkPhase(bool on)
{
    m_blinkPhase = on;
    setIcon(m_ui.screenRecordButton, on ? "screen_recording_pressed" : "screen_recording_loading",
            "screen_recording_disable");
}
