#include "device/session/screen_start.h"

#include "device/session/command_channel.h"

#include <utility>

namespace {

const char* requestOf(ScreenStart::Stage stage)
{
    using Stage = ScreenStart::Stage;
    switch (stage) {
    case Stage::ResettingServer:
        return "server reset";
    case Stage::SettingResolution:
        return "screen resolution";
    case Stage::SettingDensity:
        return "screen density";
    case Stage::StartingStream:
        return "screen start";
    default:
        return "request";
    }
}

} // namespace

ScreenStart::ScreenStart(CommandChannel& channel)
    : m_channel(channel)
{
}

void ScreenStart::begin(RepeatableRequest resetServer)
{
    ask(Stage::ResettingServer, std::move(resetServer), &ScreenStart::prepareView);
}

void ScreenStart::continueAfterVideoViewInitialization(bool successful, const QString& reason)
{
    if (const auto completion = std::exchange(m_afterVideoView, {}))
        completion(successful, reason.isEmpty() ? QStringLiteral("initialize video view failed") : reason);
}

void ScreenStart::cancel()
{
    m_stage = Stage::Idle;
    m_channel.cancelScreenRequests();
    m_channel.protocol.cancelPendingRequest();
}

void ScreenStart::fail(const QString& reason)
{
    if (m_stage != Stage::Idle)
        emit failed(m_stage, reason);
}

UsbCmdHandler::Completion ScreenStart::await(Stage stage, void (ScreenStart::*next)())
{
    m_stage = stage;
    return [this, stage, next](bool successful, const QString& reason) {
        if (m_stage != stage)
            return;
        if (successful)
            (this->*next)();
        else
            emit failed(stage, reason);
    };
}

void ScreenStart::ask(Stage stage, RepeatableRequest request, void (ScreenStart::*next)())
{
    m_stage = stage;
    askRepeatedly(
        requestOf(stage), std::move(request), [this, stage] { return m_stage == stage; },
        [this, stage, next](bool successful, const QString& reason) {
            if (successful)
                (this->*next)();
            else
                emit failed(stage, reason);
        });
}

/// Without the version the session would run crippled, with no network and every stream read one by one.
void ScreenStart::askVersion()
{
    const auto query = [this](UsbCmdHandler::Completion completion) {
        m_channel.protocol.getProtocal([this, completion](std::optional<int> version, const QString& reason) {
            m_businessVersion = version.value_or(0);
            completion(version.has_value(), reason);
        });
    };
    askRepeatedly(
        "protocol query", query, [this] { return m_stage != Stage::Idle; },
        [this](bool successful, const QString& reason) {
            if (successful)
                emit businessVersionReceived(m_businessVersion);
            else
                fail(QStringLiteral("protocol query failed: %1").arg(reason));
        });
}

void ScreenStart::prepareView()
{
    m_afterVideoView = await(Stage::PreparingView, &ScreenStart::setResolution);
    emit videoViewNeeded();
}

void ScreenStart::setResolution()
{
    ask(
        Stage::SettingResolution,
        [this](UsbCmdHandler::Completion completion) {
            m_channel.screenParameters.resetScreenResolution(std::move(completion));
        },
        &ScreenStart::setDensity);
}

void ScreenStart::setDensity()
{
    askVersion();
    ask(
        Stage::SettingDensity,
        [this](UsbCmdHandler::Completion completion) {
            m_channel.screenParameters.resetScreenDensity(std::move(completion));
        },
        &ScreenStart::startStream);
}

void ScreenStart::startStream()
{
    ask(
        Stage::StartingStream,
        [this](UsbCmdHandler::Completion completion) {
            m_channel.startScreen.startScreen(std::move(completion));
        },
        &ScreenStart::finish);
}

void ScreenStart::finish()
{
    m_stage = Stage::Running;
    emit screenStarted();
}
