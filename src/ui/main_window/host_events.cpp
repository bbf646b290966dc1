/*
 * Passes power, session and audio events of the computer on to the devices. Sleep disconnects the
 * devices and stops hotplug monitoring; a wake starts a short timer, after which monitoring and a
 * scan begin again. Shutdown and the end of the session both close the device windows.
 * `m_wakeScheduled` links sleep and wake, so that one sleep leads to at most one restart.
 */
#include "ui/main_window/host_events.h"

#include "device/session/tarnix_device.h"
#include "device/session/tarnix_device_manage.h"

#include <QGuiApplication>

using namespace std::chrono_literals;
using platform::PowerMonitor;

namespace {

constexpr auto kWakeDelay = 250ms;
// After the window is up, and before the first scan finds a stick.
constexpr auto kAudioMonitorDelay = 1s;

} // namespace

HostEvents::HostEvents(TarnixDeviceManage& devices)
    : m_devices(devices)
{
    m_wakeTimer.setSingleShot(true);
    m_wakeTimer.setInterval(kWakeDelay);
    connect(&m_wakeTimer, &QTimer::timeout, this, &HostEvents::restartUsb);

    connect(&m_power, &PowerMonitor::aboutToSleep, this, &HostEvents::onSleep);
    connect(&m_power, &PowerMonitor::resumed, this, &HostEvents::onWake);
    connect(&m_power, &PowerMonitor::aboutToShutDown, this,
            [this] { closeDeviceWindows("shutdown or reboot detected"); });
    // `qGuiApp` has to exist by now, so this object must be created after the application.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this] { closeDeviceWindows("query end session"); });

    connect(&m_audioMonitor, &WindowsAudioSessionMonitor::audioEndpointInvalidated, this,
            &HostEvents::onAudioEndpointInvalidated);
    connect(&m_audioMonitor, &WindowsAudioSessionMonitor::started, this, [](bool watching) {
        if (!watching)
            qWarning() << "Windows audio session monitor initialization failed";
    });
    connect(&m_audioMonitor, &WindowsAudioSessionMonitor::refreshed, this, [](bool watching) {
        if (!watching)
            qWarning() << "Windows audio session monitor refresh failed";
    });
    // With the monitor as context object, the call is dropped if the monitor is destroyed within
    // that second.
    QTimer::singleShot(kAudioMonitorDelay, &m_audioMonitor, &WindowsAudioSessionMonitor::start);
}

void HostEvents::onSleep()
{
    qInfo() << "system will sleep";
    // Cancels a restart still waiting from an earlier wake, which would otherwise bring USB back
    // during the sleep. Clearing the flag lets the next wake through.
    m_wakeTimer.stop();
    m_wakeScheduled = false;
    const auto devices = m_devices.devices();
    for (const auto& device : devices)
        device->disconnectDevice(true);
    m_devices.stopHotplugMonitoring();
}

void HostEvents::onWake()
{
    // `exchange` returns the old value while setting the flag: the first wake reads false and goes
    // on, a second one reads true and returns without restarting the timer.
    if (std::exchange(m_wakeScheduled, true))
        return;
    qInfo() << "system wake: schedule USB reconnect";
    m_wakeTimer.start();
}

void HostEvents::restartUsb()
{
    qInfo() << "system wake: recreate USB session";
    // Monitoring was stopped in `onSleep`, so it comes back before the rescan is requested.
    m_devices.startHotplugMonitoring();
    m_devices.requestRescan();
}

void HostEvents::closeDeviceWindows(const char* reason)
{
    qInfo() << "host power monitor:" << reason;
    m_devices.stopDeviceWindowsForHostPowerEvent();
}

void HostEvents::onAudioEndpointInvalidated(int reason)
{
    qInfo() << "Windows audio endpoint invalidated, reason:" << reason;
    m_audioMonitor.refresh();
    for (const auto& device : m_devices.devices())
        device->notifyHostAudioOutputInvalidated();
}
