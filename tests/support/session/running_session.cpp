/*
 * Brings up a device manager and a simulated stick in a fixed order, and waits for each stage by
 * polling conditions. The waits of the two classes throw when time runs out, while `awaitRequest`
 * leaves the verdict to its caller.
 */
#include "support/session/running_session.h"

#include "support/files.h"
#include "support/security/stick_security.h"
#include "support/wait.h"

#include <QDir>
#include <QRegularExpression>

#include <stdexcept>

namespace {

void await(const char* what, const std::function<bool()>& condition)
{
    if (!waitUntil(condition))
        throw std::runtime_error(std::string("gave up waiting for ") + what);
}

QJsonObject unplugged(QJsonObject settings)
{
    settings["mode"] = "unplugged";
    return settings;
}

} // namespace

SessionHost::SessionHost(bool quiet)
{
    SimulatedStick::installProductSettings();
    manager()->setRescanDelays({.arrival = 10ms, .removal = 10ms, .failedOpen = 50ms});
    manager()->scheduleFirstScan(quiet);
}

SessionHost::~SessionHost()
{
    TarnixDeviceManage::destroyInstance();
}

QPointer<TarnixDevice> SessionHost::find(const SimulatedStick& stick) const
{
    for (const auto& device : manager()->devices()) {
        if (device->serialNumber() == stick.serial())
            return device.data();
    }
    return nullptr;
}

QPointer<TarnixDevice> SessionHost::awaitDevice(const SimulatedStick& stick, DeviceKind mode) const
{
    // Looks the device up anew at each poll, as it may be listed late or first with another type.
    await("the device", [&] { return find(stick) && find(stick)->devType() == mode; });
    return find(stick);
}

void SessionHost::quit()
{
    bool finished = false;
    // Ends the connection when this function is left, also by an exception, before `finished` goes
    // out of scope.
    const QObject context;
    QObject::connect(manager(), &TarnixDeviceManage::allDevicesShutdownFinished, &context,
                     [&] { finished = true; });
    manager()->stopDeviceWindowsForHostPowerEvent();
    manager()->beginShutdown();
    await("the shutdown", [&] { return finished; });
}

RunningSession::RunningSession(const QJsonObject& settings,
                               const std::function<void(ConfigManager&)>& prepare)
    : stick(unplugged(settings))
{
    // The binding must exist before the manager does. `find` doesn't wait, so the stick has to be
    // listed by then, though unplugged: `config()` goes through the pointer it returns.
    bindToThisHost(stick);
    host.emplace();
    device = host->find(stick);
    if (prepare)
        prepare(*config());
    stick.plug("os");
    await("the screen session", [this] { return !stick.requests(command::ReadScreen).isEmpty(); });
}

bool awaitRequest(const SimulatedStick& stick, int code, qsizetype count)
{
    return waitUntil([&] { return stick.requests(code).size() >= count; });
}

QStringList sessionThreads()
{
    QStringList names;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names << readFile(tasks.filePath(task + "/comm")).trimmed();
    // Names with "$" must match whole, the others only at their start: "usb-1" counts, "binder-1"
    // doesn't.
    return names.filter(QRegularExpression("^(TransferWorker|usb-|tarnix-|binder$|auth$|net$)"));
}
