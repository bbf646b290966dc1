#pragma once

#include "core/config_manager.h"
#include "device/session/tarnix_device_manage.h"
#include "support/stick/simulated_stick.h"

/// The device manager inside the test's process, quick to notice sticks. Destruction destroys it and
/// waits for its devices. Whatever does not come about in time throws `std::runtime_error`.
class SessionHost {
public:
    /// With `quiet`, as after an interactive start, a stick that is running already opens no window.
    explicit SessionHost(bool quiet = false);
    ~SessionHost();
    Q_DISABLE_COPY_MOVE(SessionHost)

    TarnixDeviceManage* manager() const { return TarnixDeviceManage::instance(); }
    /// Null when the manager does not list the stick. Observes only, so that the manager can let it go.
    QPointer<TarnixDevice> find(const SimulatedStick& stick) const;
    QPointer<TarnixDevice> awaitDevice(const SimulatedStick& stick, DeviceKind mode) const;

    /// Shuts all devices down and waits for the manager to report it.
    void quit();
};

/// A bound stick whose system runs, its window open and its screen session started.
///
///     RunningSession session({{"businessVersion", 14}});
///     session.config()->setShareFolderState(true);
struct RunningSession {
    /// `settings` are the stick's. `prepare` may fill the device's settings before the stick arrives.
    explicit RunningSession(const QJsonObject& settings = {},
                            const std::function<void(ConfigManager&)>& prepare = {});

    ConfigManager* config() const { return device->config(); }
    os_form* window() const { return device->devicePage(); }

    SimulatedStick stick;
    std::optional<SessionHost> host;
    QPointer<TarnixDevice> device;
};

/// The stick's codes of the commands that tests of a session look for.
namespace command {
enum : int {
    Versions = 0,
    StartScreen = 2,
    ReadScreen = 5,
    ReadAudio = 6,
    ReadNetwork = 8,
    ResetServer = 10,
    Security = 15,
    Binder = 17,
    Resolution = 23,
    Mtu = 24,
    Density = 33,
    Subnet = 34,
    ReadRotation = 35,
};
} // namespace command

[[nodiscard]] bool awaitRequest(const SimulatedStick& stick, int code, qsizetype count = 1);

/// The threads of devices and sessions that this process has now, by name.
QStringList sessionThreads();
