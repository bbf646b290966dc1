/*
 * Runs a simulated stick as a separate `tarnix-stick` process and talks to it through its state
 * folder. The constructor starts the process and waits for its first output before it asks for the
 * serial number, which is then kept. Later questions are sent as commands through `control`, which
 * turns an "error" in the reply into an exception. The USB side is separate: `open` looks the
 * stick up on the bus at the location that it reports.
 */
#include "support/stick/simulated_stick.h"

#include "control/control_client.h"
#include "core/paths.h"
#include "device/link/usb_io_repository.h"
#include "support/files.h"
#include "support/locations.h"
#include "support/wait.h"

#include <QDir>
#include <QJsonDocument>
#include <QSettings>

#include <future>

namespace {

constexpr int kPatienceMs = int(kPatience.count());

QString toArgument(const QString& name, const QJsonValue& value)
{
    // A value alone is wrapped in an array to become a JSON document, and the brackets are cut off
    // again. So "os" for `mode` gives `mode="os"`, quotes included, and 8 for `businessVersion`
    // gives `businessVersion=8`.
    const QString list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return name + '=' + list.mid(1, list.size() - 2);
}

} // namespace

SimulatedStick::SimulatedStick(const QJsonObject& settings, const QString& stateFolder)
    : m_stateFolder(stateFolder.isEmpty() ? makeTempFolder() : stateFolder)
{
    installProductSettings();
    QStringList arguments{m_stateFolder, "run"};
    for (const QString& name : settings.keys())
        arguments += toArgument(name, settings[name]);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(programPath("tarnix-stick"), arguments);
    // Output tells that the process has come up, so the "status" command must not be sent earlier.
    // The wait also fails when the process ends early.
    if (!m_process.waitForReadyRead(kPatienceMs))
        throw std::runtime_error("tarnix-stick did not start: " + m_process.errorString().toStdString());
    m_serial = control("status")["serial"].toString();
}

SimulatedStick::~SimulatedStick()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Not through `control`, which would throw out of the destructor on an "error" reply.
    sendControl(m_stateFolder, "quit", {}, 5s);
    if (!m_process.waitForFinished(10'000))
        kill();
}

void SimulatedStick::installProductSettings()
{
    const QSettings development(sourcePath("tools/stick/product.ini"), QSettings::IniFormat);
    QDir().mkpath(dataRootDir());
    QSettings installed(dataRootDir() + "/product.ini", QSettings::IniFormat);
    for (const QString& key : development.allKeys()) {
        if (!installed.contains(key))
            installed.setValue(key, development.value(key));
    }
}

QProcessEnvironment SimulatedStick::hostEnvironment()
{
    installProductSettings();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", programPath("usb-stand-in"));
    return environment;
}

QSharedPointer<UsbIo> SimulatedStick::open() const
{
    const QJsonObject status = control("status");
    // Sticks share their product ids, so only bus and address tell this one from others plugged
    // in.
    const UsbLocation location{status["bus"].toInt(), status["address"].toInt()};
    for (const UsbDevice& device : UsbContext().findDevices(productUsbIds())) {
        if (device.location == location)
            return UsbIo::open(device);
    }
    throw std::runtime_error("the stick is not on the bus");
}

QJsonObject SimulatedStick::control(const QString& command, const QJsonObject& arguments) const
{
    const QJsonObject result = sendControl(m_stateFolder, command, arguments);
    if (result.contains("error"))
        throw std::runtime_error((command + ": " + result["error"].toString()).toStdString());
    return result;
}

QJsonObject SimulatedStick::controlWhileRunning(const QString& command, const QJsonObject& arguments) const
{
    // Capturing by reference holds because this function does not return before the command has
    // ended.
    std::future<QJsonObject> result
        = std::async(std::launch::async, [&] { return control(command, arguments); });
    // Each `waitUntil` gives up after `kPatience`, and the loop then starts another, so a long
    // command is waited out. What `control` throws comes out of `get`.
    while (!waitUntil([&] { return result.wait_for(0s) == std::future_status::ready; })) {}
    return result.get();
}

void SimulatedStick::push(int code, const QByteArray& payload) const
{
    control("push", {{"code", code}, {"hex", QString(payload.toHex())}});
}

void SimulatedStick::kill()
{
    m_process.kill();
    m_process.waitForFinished(kPatienceMs);
}

QList<SimulatedStick::Request> SimulatedStick::requests(int code) const
{
    QList<Request> list;
    for (const QJsonValue request : control("requests", {{"code", code}}).value("requests").toArray()) {
        list += Request{request["code"].toInt(), request["flags"].toInt(), request["size"].toInteger(),
                        QByteArray::fromHex(request["hex"].toString().toLatin1())};
    }
    return list;
}

QList<QJsonObject> SimulatedStick::events(const QString& topic) const
{
    QList<QJsonObject> list;
    for (const QJsonValue event : control("events", {{"topic", topic}}).value("events").toArray())
        list += event.toObject();
    return list;
}
