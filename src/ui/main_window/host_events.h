#pragma once

#include "media/windows_audio_session_monitor.h"
#include "platform/desktop/power_monitor.h"

#include <QTimer>

class TarnixDeviceManage;

/// Takes the devices through what happens to the computer: sleep, wake, the end of the desktop session,
/// and a change of the sound output. GUI thread.
class HostEvents : public QObject {
    Q_OBJECT

public:
    /// `devices` must outlive this object.
    explicit HostEvents(TarnixDeviceManage& devices);

private:
    void onSleep();
    void onWake();
    void restartUsb();
    void closeDeviceWindows(const char* reason);
    void onAudioEndpointInvalidated(int reason);

    TarnixDeviceManage& m_devices;
    platform::PowerMonitor m_power;
    WindowsAudioSessionMonitor m_audioMonitor;
    QTimer m_wakeTimer;
    bool m_wakeScheduled = false; ///< Stays set until the next sleep: a wake may be announced twice.
};
