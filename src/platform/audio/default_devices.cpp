#include "platform/audio/default_devices.h"

#include "platform/audio/sound_server.h"

#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>

namespace platform {

namespace {

using namespace std::chrono_literals;

constexpr auto kNewOutputTimeout = 1s;
constexpr unsigned long kPollIntervalMs = 20;

std::optional<SoundServer::DefaultDevices> askServer()
{
    SoundServer server;
    return server.connect() ? server.defaultDevices() : std::nullopt;
}

QAudioDevice findById(const QList<QAudioDevice>& devices, const QByteArray& id)
{
    const auto found = std::ranges::find(devices, id, &QAudioDevice::id);
    return found == devices.end() ? QAudioDevice() : *found;
}

} // namespace

QAudioDevice defaultAudioOutput()
{
    const std::optional<SoundServer::DefaultDevices> defaults = askServer();
    if (defaults && !defaults->output.isEmpty()) {
        // Qt hears of an output that was just plugged in over a connection of its own, perhaps after we do.
        for (const QDeadlineTimer deadline(kNewOutputTimeout); !deadline.hasExpired();
             QThread::msleep(kPollIntervalMs)) {
            if (QAudioDevice device = findById(QMediaDevices::audioOutputs(), defaults->output);
                !device.isNull())
                return device;
        }
    }
    return QMediaDevices::defaultAudioOutput();
}

QAudioDevice defaultAudioInput()
{
    const std::optional<SoundServer::DefaultDevices> defaults = askServer();
    const QAudioDevice device
        = defaults ? findById(QMediaDevices::audioInputs(), defaults->input) : QAudioDevice();
    return device.isNull() ? QMediaDevices::defaultAudioInput() : device;
}

} // namespace platform
